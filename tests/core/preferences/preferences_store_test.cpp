#include "core/preferences/preferences_store.h"

#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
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

// Saves on a worker interleaved with saves on the calling thread: each value reads back at once,
// every task answers true, and the file ends with the last value of every key, also when the
// store is gone before its saves are awaited.
TEST(PreferencesStoreTest, OffThreadSavesKeepOrderAndTheLastWriteWins)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs/preferences.json"));
    std::vector<QCoro::Task<bool>> saves;
    {
        PreferencesStore store(path);
        for (int i = 0; i < 40; ++i) {
            saves.push_back(store.setStringOffThread(QStringLiteral("installed_data"), QStringLiteral("record %1").arg(i)));
            EXPECT_EQ(store.getString(QStringLiteral("installed_data")), QStringLiteral("record %1").arg(i));
            if (i % 7 == 0) {
                EXPECT_TRUE(store.setInt(QStringLiteral("counter"), i));
            }
            if (i % 5 == 0) {
                saves.push_back(store.setStringListOffThread(QStringLiteral("pending"), {QString::number(i)}));
            }
        }
        saves.push_back(store.removeOffThread(QStringLiteral("pending")));
        // A plain save after the others still writes the newest values, never older ones.
        EXPECT_TRUE(store.setBool(QStringLiteral("show_traffic"), true));
        saves.push_back(store.setStringOffThread(QStringLiteral("installed_data"), QStringLiteral("last")));
    }
    for (auto& save : saves) {
        EXPECT_TRUE(test::runTask(std::move(save)));
    }
    const PreferencesStore reopened(path);
    EXPECT_EQ(reopened.getString(QStringLiteral("installed_data")), QStringLiteral("last"));
    EXPECT_EQ(reopened.getInt(QStringLiteral("counter")), 35);
    EXPECT_EQ(reopened.getBool(QStringLiteral("show_traffic")), true);
    EXPECT_FALSE(reopened.containsKey(QStringLiteral("pending")));
    // Only the file itself: no piece of a save is left beside it.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("prefs"))).entryList(QDir::Files), QStringList{QStringLiteral("preferences.json")});
}

TEST(PreferencesStoreTest, AnOffThreadSaveThatCannotWriteAnswersFalseAndKeepsTheFile)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    PreferencesStore store(path);
    ASSERT_TRUE(store.setString(QStringLiteral("installed_data"), QStringLiteral("old")));
    // The file cannot be replaced any more: a folder stands in its way.
    QFile::remove(path);
    QDir().mkpath(path);
    EXPECT_FALSE(test::runTask(store.setStringOffThread(QStringLiteral("installed_data"), QStringLiteral("new"))));
    EXPECT_EQ(store.getString(QStringLiteral("installed_data")), QStringLiteral("new"));
    // Once the way is clear the next save writes the newest values.
    QDir().rmdir(path);
    EXPECT_TRUE(test::runTask(store.setStringOffThread(QStringLiteral("other"), QStringLiteral("x"))));
    EXPECT_EQ(PreferencesStore(path).getString(QStringLiteral("installed_data")), QStringLiteral("new"));
}

} // namespace qm
