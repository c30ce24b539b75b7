/*
 * Checks the list of pinned tools: pins keep the order in which they were made, and a toggle
 * either removes a tool, appends it, or is refused when the list is full. A refused pin still
 * counts as success, so callers learn of it from the returned list. The revision is shared through
 * the class, so tests compare it with an earlier reading.
 */
#include "data/preferences/quick_access_settings_service.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

class QuickAccessSettingsServiceTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // The members depend on each other in declaration order: the directory gives the path, the
    // store opens on it, and the service uses the store.
    PreferencesStore prefs{dir.filePath(QStringLiteral("preferences.json"))};
    QuickAccessSettingsService service{prefs};
    const QString checklists = QStringLiteral("checklists");
    const QString scratchpad = QStringLiteral("scratchpad");
    const QString logbook = QStringLiteral("logbook");
};

TEST_F(QuickAccessSettingsServiceTest, AThirdPinWritesNothingAndKeepsTheRevision)
{
    EXPECT_EQ(service.load(), QStringList());
    ASSERT_TRUE(service.toggle(logbook).isSuccess());
    ASSERT_TRUE(service.toggle(checklists).isSuccess());
    EXPECT_EQ(service.load(), (QStringList{logbook, checklists}));
    // Read after the two accepted pins, so a later change could only come from the refused third
    // one.
    const qint64 revision = QuickAccessSettingsService::revision().value();
    const auto third = service.toggle(scratchpad);
    ASSERT_TRUE(third.isSuccess());
    EXPECT_EQ(third.value(), (QStringList{logbook, checklists}));
    EXPECT_EQ(QuickAccessSettingsService::revision().value(), revision);
    EXPECT_EQ(QuickAccessSettingsService(prefs).load(), (QStringList{logbook, checklists}));
}

TEST_F(QuickAccessSettingsServiceTest, UnpinAndRepinMovesTheToolToTheEnd)
{
    service.save({logbook, checklists});
    const qint64 revision = QuickAccessSettingsService::revision().value();
    EXPECT_EQ(service.toggle(logbook).value(), QStringList{checklists});
    EXPECT_EQ(service.toggle(logbook).value(), (QStringList{checklists, logbook}));
    // Unpinning and pinning again are two writes, so the revision rises by two.
    EXPECT_EQ(QuickAccessSettingsService::revision().value(), revision + 2);
}

TEST_F(QuickAccessSettingsServiceTest, ALongerStoredListIsReadWholeAndTrimmedOnWrite)
{
    prefs.setStringList(QuickAccessSettingsService::prefsKey, {logbook, checklists, scratchpad});
    EXPECT_EQ(service.load().size(), 3);
    // With three tools stored the list is already over the two that can be pinned, so a new tool
    // is refused and the three come back unchanged.
    EXPECT_EQ(service.toggle(QStringLiteral("other")).value().size(), 3);
    // Removing a tool works from the whole stored list: three minus logbook leaves two, and the
    // third entry is not lost.
    EXPECT_EQ(service.toggle(logbook).value(), (QStringList{checklists, scratchpad}));
    EXPECT_EQ(service.load(), (QStringList{checklists, scratchpad}));
}

} // namespace
} // namespace qm
