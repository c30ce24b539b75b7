#include "core/preferences/preferences_store.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>

namespace qm {

TEST(PreferencesStoreTest, TypedValuesSurviveARestart)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs/preferences.json"));
    {
        PreferencesStore store(path);
        EXPECT_FALSE(store.getString(QStringLiteral("missing")).has_value());
        EXPECT_TRUE(store.setString(QStringLiteral("selected_chart_type"), QStringLiteral("vfr")));
        store.setStringList(QStringLiteral("quick_access_pins"), {QStringLiteral("checklists"), QStringLiteral("logbook")});
        store.setBool(QStringLiteral("show_traffic"), false);
        store.setInt(QStringLiteral("auth_last_online_timestamp"), 1'734'000'000'123'456);
        store.setDouble(QStringLiteral("map_zoom"), 8.25);
    }
    PreferencesStore reopened(path);
    EXPECT_EQ(reopened.getString(QStringLiteral("selected_chart_type")), QStringLiteral("vfr"));
    EXPECT_EQ(reopened.getStringList(QStringLiteral("quick_access_pins")), (QStringList{QStringLiteral("checklists"), QStringLiteral("logbook")}));
    EXPECT_EQ(reopened.getBool(QStringLiteral("show_traffic")), false);
    EXPECT_EQ(reopened.getInt(QStringLiteral("auth_last_online_timestamp")), 1'734'000'000'123'456);
    EXPECT_EQ(reopened.getDouble(QStringLiteral("map_zoom")), 8.25);
    // Another kind under the key reads as none.
    EXPECT_FALSE(reopened.getInt(QStringLiteral("map_zoom")).has_value());

    reopened.remove(QStringLiteral("map_zoom"));
    EXPECT_FALSE(PreferencesStore(path).containsKey(QStringLiteral("map_zoom")));
}

TEST(PreferencesStoreTest, CorruptFileStartsEmptyAndIsKeptAside)
{
    test::TempDir dir;
    const QString path = dir.write(QStringLiteral("preferences.json"), "{not json");
    PreferencesStore store(path);
    EXPECT_TRUE(store.keys().isEmpty());
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".bad")));
    EXPECT_TRUE(store.setBool(QStringLiteral("adsb_auto_connect"), true));
    EXPECT_EQ(PreferencesStore(path).getBool(QStringLiteral("adsb_auto_connect")), true);
}

} // namespace qm
