#include "data/filing/filing_profile_store.h"

#include "core/preferences/preferences_store.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::runTask;

class FilingProfileStoreTest : public ::testing::Test {
protected:
    test::TempDir m_dir;
    PreferencesStore m_prefs{m_dir.filePath(QStringLiteral("preferences.json"))};
    FilingProfileStore m_store{m_prefs};
};

TEST_F(FilingProfileStoreTest, SavedProfileReadsBackUnderTheTailNumberAsGiven)
{
    IcaoFilingProfile profile;
    profile.typeDesignator = QStringLiteral("C172");
    profile.wake = WakeCategory::medium;
    profile.equipment = QStringLiteral("SDFGR");
    profile.homeBase = QStringLiteral("KFTW");
    runTask(m_store.saveAircraftProfile(QStringLiteral("N734XY"), profile));
    EXPECT_TRUE(m_prefs.getString(QStringLiteral("icao_profile_N734XY")));
    EXPECT_EQ(runTask(m_store.loadAircraftProfile(QStringLiteral("N734XY"))), profile);
    EXPECT_FALSE(runTask(m_store.loadAircraftProfile(QStringLiteral("n734xy"))));
}

TEST_F(FilingProfileStoreTest, UnreadableStoredTextIsNoProfile)
{
    const QString cases[] = {QStringLiteral("not json"), QStringLiteral("[1]"), QStringLiteral("{\"pbn\": 5}")};
    for (const QString& text : cases) {
        m_prefs.setString(QStringLiteral("icao_profile_N1"), text);
        EXPECT_FALSE(runTask(m_store.loadAircraftProfile(QStringLiteral("N1")))) << text.toStdString();
    }
}

} // namespace
} // namespace qm
