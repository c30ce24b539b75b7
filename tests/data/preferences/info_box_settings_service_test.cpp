/*
 * Checks how the box settings behave when the stored text cannot be used, and how writes are
 * announced. Each test builds a service over its own preferences file in a temporary directory, so
 * stored values never pass from one test to the other. The revision is reached through the class
 * and outlives a single service, so it is compared with an earlier reading.
 */
#include "data/preferences/info_box_settings_service.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(InfoBoxSettingsServiceTest, AnythingButAStoredArrayGivesTheEightDefaults)
{
    test::TempDir dir;
    PreferencesStore prefs(dir.filePath(QStringLiteral("preferences.json")));
    InfoBoxSettingsService service(prefs);
    const std::vector<InfoBoxType> defaults{InfoBoxType::heading,       InfoBoxType::groundSpeed,
                                            InfoBoxType::altitude,      InfoBoxType::nextWaypoint,
                                            InfoBoxType::distanceToNext, InfoBoxType::bearingToNext,
                                            InfoBoxType::eteToNext,     InfoBoxType::eteRemaining};
    EXPECT_EQ(service.load().enabledBoxes(), defaults);
    // The three texts cover valid JSON of the wrong shape, text that is no JSON, and an array cut
    // short. The expectation before the loop covers nothing stored.
    for (const char* stored : {R"({"boxes": ["heading"]})", "not json", "[\"heading\""}) {
        prefs.setString(InfoBoxSettingsService::prefsKey, QString::fromUtf8(stored));
        EXPECT_EQ(service.load().enabledBoxes(), defaults) << stored;
        // What is stored stays as it was.
        EXPECT_EQ(prefs.getString(InfoBoxSettingsService::prefsKey), QString::fromUtf8(stored));
    }
}

TEST(InfoBoxSettingsServiceTest, SaveAndResetRaiseTheRevision)
{
    test::TempDir dir;
    PreferencesStore prefs(dir.filePath(QStringLiteral("preferences.json")));
    InfoBoxSettingsService service(prefs);
    const qint64 revision = InfoBoxSettingsService::revision().value();
    const InfoBoxConfig two({InfoBoxType::altitude, InfoBoxType::heading});
    ASSERT_TRUE(service.save(two).isSuccess());
    // Loading through a second service on the same store shows that the boxes and their order
    // reached the store.
    EXPECT_EQ(InfoBoxSettingsService(prefs).load(), two);
    ASSERT_TRUE(service.reset().isSuccess());
    EXPECT_EQ(service.load(), InfoBoxConfig::defaults());
    // One step for the save and one for the reset.
    EXPECT_EQ(InfoBoxSettingsService::revision().value(), revision + 2);
}

} // namespace
} // namespace qm
