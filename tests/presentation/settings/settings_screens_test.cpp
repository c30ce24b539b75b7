/*
 * Checks the settings screens at three levels: bare widgets fed plain values, screens over the
 * session's holders with a test backend, and screens over a preferences file in a temporary
 * folder. The tests click or call a widget, then read what follows elsewhere: a summary row, the
 * number of requests the backend received, or the stored keys. SettingsWithHoldersTest parents its
 * screens to one session widget that carries the holders, so a choice made in one screen reaches
 * another. SettingsPrefsTest shares one store between services and screens, and a screen built
 * later starts from what was stored before it.
 */
#include "core/preferences/preferences_store.h"
#include "data/preferences/info_box_settings_service.h"
#include "data/preferences/quick_access_settings_service.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/toggle_switch.h"
#include "presentation/preferences/preferences_bloc.h"
#include "presentation/navigation/navigation_info_bar.h"
#include "presentation/settings/info_box_settings_screen.h"
#include "presentation/settings/licenses_page.h"
#include "presentation/settings/manual_flight_detection_tile.h"
#include "presentation/settings/quick_access_settings_screen.h"
#include "presentation/settings/settings_screen.h"
#include "presentation/settings/settings_tile.h"
#include "presentation/settings/units_settings_screen.h"
#include "presentation/sync/sync_bloc.h"
#include "data/sync/sync_test_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace qm {
namespace {

// The table pins which input wins. Being offline beats the status, so synced and pending both read
// "Offline - using cached data", and the count is added only when changes wait. Once online the
// status decides, and the count matters only for pending: synced with 1 waiting still reads "All
// data synced".
TEST(SettingsScreenTest, SyncSubtitleIconAndColourByState)
{
    struct Case {
        SyncStatus status;
        int pending;
        bool online;
        const char* subtitle;
        const char* icon;
    };
    // The counts 0, 1 and 3 cover the wording: only 1 takes the singular "change".
    const Case cases[] = {
        {SyncStatus::synced, 0, false, "Offline - using cached data", "cloud_off"},
        {SyncStatus::pending, 2, false, "Offline - using cached data (2 pending)", "cloud_off"},
        {SyncStatus::error, 0, true, "Sync error", "cloud_off"},
        {SyncStatus::offline, 0, true, "Offline", "cloud_off"},
        {SyncStatus::syncing, 0, true, "Syncing...", "cloud_sync"},
        {SyncStatus::synced, 1, true, "All data synced", "cloud_done"},
        {SyncStatus::pending, 1, true, "1 change pending", "cloud_upload"},
        {SyncStatus::pending, 0, true, "0 changes pending", "cloud_upload"},
        {SyncStatus::pending, 3, true, "3 changes pending", "cloud_upload"},
    };
    for (const Case& c : cases) {
        // Names the failing row by its expected subtitle, as the expectations below are the same
        // two lines for every case.
        SCOPED_TRACE(c.subtitle);
        const auto display = SettingsScreen::syncDisplay({c.status, c.pending, c.online, true});
        EXPECT_EQ(display.subtitle, QString::fromUtf8(c.subtitle));
        EXPECT_EQ(display.icon, QString::fromUtf8(c.icon));
    }
    // The value is read as alpha, red, green, blue, so the leading FF means fully opaque.
    EXPECT_EQ(SettingsScreen::syncDisplay({SyncStatus::synced, 0, true, true}).color, QColor::fromRgba(0xFF4ADE80));
}

// In a sheet shorter than the list, every line keeps its full height and the list scrolls.
TEST(SettingsScreenTest, TheLicencesListScrollsInsteadOfSqueezingItsLines)
{
    QWidget sheet;
    // Deliberately too short for the list: a layout that cannot scroll would have to squeeze the
    // labels to fit 320 pixels.
    sheet.setFixedSize(420, 320);
    auto* page = new LicensesPage(AppInfo{QStringLiteral("1.4.0"), QStringLiteral("27"), {}, {}}, &sheet);
    page->setGeometry(0, 0, 420, 320);
    sheet.show();
    // Heights are only final once the pending layout and show events have run; measured earlier,
    // the labels would still have their initial geometry.
    QCoreApplication::processEvents();
    const QList<QLabel*> labels = page->findChildren<QLabel*>();
    // Keeps the loop from passing on an empty or nearly empty page.
    ASSERT_GT(labels.size(), 10);
    for (QLabel* label : labels) {
        // A wrapped label's need depends on the width it was given, so its size hint is no measure
        // for it; labels that do not wrap have no height for width and are held to the hint.
        const int wanted = label->hasHeightForWidth() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        EXPECT_GE(label->height(), wanted) << label->text().toStdString();
    }
}

TEST(SettingsScreenTest, UnitsSummaryAndVersionLine)
{
    UserPreferences p;
    EXPECT_EQ(SettingsScreen::unitsSummary(p), QStringLiteral("nm, ft, kts, °C"));
    p.distanceUnits = DistanceUnits::sm;
    p.altitudeUnits = AltitudeUnits::m;
    p.speedUnits = SpeedUnits::kmh;
    p.temperatureUnits = TemperatureUnits::f;
    // The time display changes as well, yet the summary keeps its four parts: distance, altitude,
    // speed and temperature.
    p.timeDisplay = TimeDisplay::local;
    EXPECT_EQ(SettingsScreen::unitsSummary(p), QStringLiteral("mi, m, km/h, °F"));
    EXPECT_EQ(SettingsScreen::versionLine({QStringLiteral("1.4.0"), QStringLiteral("27"), {}, {}}), QStringLiteral("Version 1.4.0+27"));
    // With an empty build number the plus sign goes too, so the line does not end in "1.4.0+".
    EXPECT_EQ(SettingsScreen::versionLine({QStringLiteral("1.4.0"), QString(), {}, {}}), QStringLiteral("Version 1.4.0"));
    EXPECT_FALSE(AppInfo::builtIn().version.isEmpty());
}

TEST(SettingsScreenTest, TheManualRecordingSwitchAsksAndFollowsTheDetector)
{
    SettingsScreen screen(nullptr, AppInfo::builtIn());
    ManualFlightDetectionTile* tile = screen.manualRecordingTile();
    ASSERT_NE(tile, nullptr);
    screen.show();
    // The screen is already shown here, so an invisible tile means it was hidden on purpose and
    // not just that its parent is not on screen yet.
    EXPECT_FALSE(tile->isVisible()) << "no dead switch before the detector is connected";
    screen.setDetectionModeWired(true);
    EXPECT_TRUE(tile->isVisible());
    // Collects every request in order. The tile only asks; nothing in this test answers until
    // setManualMode is called by hand.
    std::vector<bool> asked;
    QObject::connect(tile, &ManualFlightDetectionTile::detectionModeRequested, [&](bool manual) { asked.push_back(manual); });
    EXPECT_EQ(tile->subtitleText(), QStringLiteral("Flights are detected automatically from GPS"));
    // Two quick flips before the detector answers: two requests, in order; the row stays as the
    // detector last said.
    QTest::mouseClick(tile->toggle(), Qt::LeftButton);
    // The second click asks for true again, not false: a request is the opposite of the mode last
    // reported, and that is still automatic.
    QTest::mouseClick(tile->toggle(), Qt::LeftButton);
    EXPECT_EQ(asked, (std::vector<bool>{true, true}));
    EXPECT_FALSE(tile->toggle()->isChecked());
    // Plays the detector's answer. Only this moves the switch and changes the subtitle.
    tile->setManualMode(true);
    EXPECT_TRUE(tile->toggle()->isChecked());
    EXPECT_EQ(tile->subtitleText(), QStringLiteral("Start and end flights with the button on the route panel"));
    // This click lands on the row, not on the switch, and asks in the same way. The mode is manual
    // now, so the request is false.
    QTest::mouseClick(tile, Qt::LeftButton);
    EXPECT_EQ(asked.back(), false);
}

// The screen and the units screen over the session's real holders.
class SettingsWithHoldersTest : public test::SyncTestFixture {
protected:
    SettingsWithHoldersTest()
    {
        // The scope hangs on m_session, and the tests parent their screens to the same widget,
        // which is how the screens come to their holders.
        m_scope = new HolderScope(&m_session);
        // The second function gives the new SyncBloc its first event; the PreferencesBloc below is
        // provided without one.
        m_scope->provide<SyncBloc>([this] { return std::make_unique<SyncBloc>(*m_sync, *m_connectivity, *m_cache); },
                                   [](SyncBloc& b) { b.add(InitializeSync{}); });
        m_scope->provide<PreferencesBloc>([this] { return std::make_unique<PreferencesBloc>(*m_convex, m_clock); });
        m_session.resize(800, 900);
        m_session.show();
    }
    ~SettingsWithHoldersTest() override
    {
        // The last choices' requests may still be on their way back: their answers are awaited,
        // so nothing is left in flight when the client goes.
        m_server.waitUntilQuiet();
        // Closed in this body because the holders were built on the base fixture's sync, cache and
        // client objects, which are destroyed only after it has run.
        m_scope->closeAll();
    }

    QWidget m_session;
    HolderScope* m_scope;
};

TEST_F(SettingsWithHoldersTest, TheSyncRowFollowsTheQueueAndSyncNowShowsWhileChangesWait)
{
    auto* screen = new SettingsScreen(nullptr, {QStringLiteral("1.4.0"), QStringLiteral("27"), QStringLiteral("Co"), QStringLiteral("Feed")}, &m_session);
    screen->resize(800, 900);
    screen->show();
    auto* tile = screen->findChild<SettingsTile*>(QStringLiteral("settings_sync_tile"));
    // The row is waited for, not expected at once, before the queue and the connection are changed
    // under it.
    ASSERT_TRUE(test::waitUntil([&] { return tile->isVisible(); }));
    run(m_cache->queueSync(QStringLiteral("user_waypoints"), QStringLiteral("x"), QStringLiteral("upsert")));
    // With no interfaces left, the check that follows finds the device offline. The change queued
    // above is what the subtitle counts as "1 pending".
    m_monitor->interfaces = {};
    run(m_connectivity->checkConnectivity());
    ASSERT_TRUE(test::waitUntil([&] { return tile->subtitleText() == QStringLiteral("Offline - using cached data (1 pending)"); }));
    // One change is waiting, but the device is offline, so the button is not merely hidden: no
    // such child exists.
    EXPECT_EQ(screen->findChild<QPushButton*>(QStringLiteral("settings_sync_now")), nullptr);
    EXPECT_EQ(screen->findChild<SettingsTile*>(QStringLiteral("key_settings_about_tile"))->subtitleText(), QStringLiteral("Version 1.4.0+27"));
    // Every settings row is there, the aircraft row included.
    for (const char* key : {"settings_aircraft_tile", "settings_pilots_tile", "settings_logbook_tile", "settings_checklists_tile",
                            "key_settings_scratchpad_tile", "settings_waypoints_tile", "settings_data_tile", "settings_adsb_tile",
                            "settings_info_boxes_tile", "settings_quick_access_tile", "settings_units_tile", "key_settings_data_sources_tile"}) {
        // Streams the key, as a null pointer alone would not tell which row is missing.
        EXPECT_NE(screen->findChild<SettingsTile*>(QString::fromUtf8(key)), nullptr) << key;
    }
    EXPECT_EQ(screen->findChild<SettingsTile*>(QStringLiteral("settings_aircraft_tile"))->subtitleText(),
              QStringLiteral("Manage your aircraft and performance data"));
}

// Two separate screens share one PreferencesBloc here: clicks go to the units screen, and the
// result is read from the settings screen's row.
TEST_F(SettingsWithHoldersTest, UnitsSegmentsSendOneEventAndTheSummaryFollows)
{
    auto* settings = new SettingsScreen(nullptr, AppInfo::builtIn(), &m_session);
    settings->show();
    auto* units = new UnitsSettingsScreen(&m_session);
    units->show();
    auto* summary = settings->findChild<SettingsTile*>(QStringLiteral("settings_units_tile"));
    ASSERT_EQ(summary->subtitleText(), QStringLiteral("nm, ft, kts, °C"));
    // One segment from each of the five groups, none of them the default, so each click is a real
    // change and must cost one request.
    for (const char* key : {"units_distance_sm", "units_altitude_m", "units_speed_kmh", "units_temperature_f", "units_time_local"}) {
        QTest::mouseClick(units->findChild<QPushButton*>(QString::fromUtf8(key)), Qt::LeftButton);
    }
    ASSERT_TRUE(test::waitUntil([&] { return summary->subtitleText() == QStringLiteral("mi, m, km/h, °F"); }));
    // The time choice does not appear in the summary, so it is checked on its own button.
    EXPECT_TRUE(units->findChild<QPushButton*>(QStringLiteral("units_time_local"))->isChecked());
    EXPECT_TRUE(test::waitUntil([&] { return m_backend.count(QStringLiteral("preferences:update")) == 5; }));
    QTest::mouseClick(units->findChild<QPushButton*>(QStringLiteral("units_speed_kmh")), Qt::LeftButton); // already chosen
    // That no request comes cannot be waited for as a condition, so a stray sixth one gets 50 ms
    // to show up before the count is read again.
    QTest::qWait(50);
    EXPECT_EQ(m_backend.count(QStringLiteral("preferences:update")), 5);
}

class SettingsPrefsTest : public ::testing::Test {
protected:
    // Must stay declared before m_prefs, whose initializer asks it for the file path; it is also
    // destroyed after the store.
    test::TempDir m_dir;
    PreferencesStore m_prefs{m_dir.filePath(QStringLiteral("preferences.json"))};
};

// Rows count the headers: with all ten boxes enabled the list has one header and ten boxes, 11
// rows, and no "Disabled" header. Row 0 is the header, so the first box is row 1.
TEST_F(SettingsPrefsTest, InfoBoxListRowsMovesAndReset)
{
    InfoBoxConfig all(enumValues<InfoBoxType>());
    InfoBoxSettingsService(m_prefs).save(all);
    InfoBoxSettingsScreen screen(m_prefs);
    EXPECT_EQ(screen.list()->count(), 11);
    EXPECT_EQ(screen.preview()->content().metrics.size(), 10u);
    const int n = 10;
    // The target is a position between rows, so 11, the row count, means after the last box.
    screen.moveRow(1, n + 1); // the first to the end of the enabled block
    EXPECT_EQ(screen.config().enabledBoxes().back(), InfoBoxType::heading);
    // A fresh service reads the same store, which shows that the move was saved without a separate
    // step.
    EXPECT_EQ(InfoBoxSettingsService(m_prefs).load(), screen.config());

    InfoBoxSettingsScreen defaults(m_prefs);
    InfoBoxSettingsService(m_prefs).reset();
    InfoBoxSettingsScreen fresh(m_prefs);
    const InfoBoxConfig before = fresh.config();
    // The defaults enable eight boxes: header at row 0, boxes at 1 to 8, "Disabled" at 9. Position
    // 11 therefore lies among the two disabled boxes, and the move is ignored instead of switching
    // the box off.
    fresh.moveRow(1, 8 + 3); // below the "Disabled" header
    EXPECT_EQ(fresh.config(), before);
    // Enabling appends to the end of the enabled block, leaving nine enabled and one disabled;
    // toggling again gives back exactly the default layout.
    fresh.toggleBox(InfoBoxType::crossTrackError);
    EXPECT_EQ(fresh.config().enabledBoxes().back(), InfoBoxType::crossTrackError);
    EXPECT_EQ(fresh.list()->count(), 9 + 1 + 1 + 1); // header, nine, header, one
    fresh.toggleBox(InfoBoxType::crossTrackError);
    EXPECT_EQ(fresh.config(), InfoBoxConfig::defaults());

    // An empty layout is a valid choice and is not replaced by the defaults. Both headers show,
    // with ten disabled boxes: 2 + 10 = 12 rows.
    InfoBoxSettingsService(m_prefs).save(InfoBoxConfig(std::vector<InfoBoxType>{}));
    InfoBoxSettingsScreen none(m_prefs);
    EXPECT_EQ(none.list()->count(), 12);
    EXPECT_TRUE(none.preview()->content().metrics.empty());
}

TEST_F(SettingsPrefsTest, ThePreviewHasTheHeightOfEveryRowItWrapsOnto)
{
    // The preview wraps like the map's bar; each row needs its full height, or the figures of
    // two rows are drawn over one another in one.
    InfoBoxSettingsService(m_prefs).save(InfoBoxConfig(enumValues<InfoBoxType>()));
    // A narrow and a wide window, since the number of rows the ten boxes wrap onto depends on the
    // width.
    for (const QSize size : {QSize(400, 800), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        InfoBoxSettingsScreen screen(m_prefs);
        screen.resize(size);
        screen.show();
        QCoreApplication::processEvents();
        NavigationInfoBar* preview = screen.preview();
        // A precondition: if the boxes fitted on one row, the height check below would prove
        // nothing about wrapping.
        ASSERT_GT(preview->heightForWidth(preview->width()), preview->minimumSizeHint().height()); // it wraps
        EXPECT_GE(preview->height(), preview->heightForWidth(preview->width()));
    }
}

TEST_F(SettingsPrefsTest, ResetAsksThenRemovesTheStoredLayout)
{
    QWidget host;
    host.resize(800, 700);
    auto* screen = new InfoBoxSettingsScreen(m_prefs, &host);
    screen->resize(800, 700);
    host.show();
    // Makes the layout differ from the defaults and puts the key in the store, so that its removal
    // can be seen later.
    screen->toggleBox(InfoBoxType::crossTrackError);
    ASSERT_TRUE(m_prefs.containsKey(InfoBoxSettingsService::prefsKey));
    QTest::mouseClick(screen->findChild<QAbstractButton*>(QStringLiteral("info_box_reset")), Qt::LeftButton);
    QPushButton* reset = nullptr;
    // The confirming button is looked for by its text under the host, and it must be visible.
    // Polling allows for a dialog that opens after the click has returned.
    ASSERT_TRUE(test::waitUntil([&] {
        for (auto* b : host.findChildren<QPushButton*>()) {
            if (b->text() == QStringLiteral("Reset") && b->isVisible()) {
                reset = b;
            }
        }
        return reset != nullptr;
    }));
    QTest::mouseClick(reset, Qt::LeftButton);
    // Reset takes the key away instead of writing the defaults under it, and does so only after
    // the confirmation.
    ASSERT_TRUE(test::waitUntil([&] { return !m_prefs.containsKey(InfoBoxSettingsService::prefsKey); }));
    EXPECT_EQ(screen->config(), InfoBoxConfig::defaults());
}

// The limit is two pins. At the limit the unpinned tools are disabled while the pinned ones still
// take clicks, otherwise no slot could be freed.
TEST_F(SettingsPrefsTest, TwoPinsDisableTheThirdAndAnUnknownPinCanBeUnpinned)
{
    QuickAccessSettingsScreen screen(m_prefs);
    const auto toggle = [&](const char* id) { return screen.toggle(QString::fromUtf8(id)); };
    auto* limit = screen.findChild<QLabel*>(QStringLiteral("quick_access_limit"));
    screen.show();
    EXPECT_TRUE(toggle("scratchpad")->isEnabled());
    EXPECT_FALSE(limit->isVisible());
    QTest::mouseClick(toggle("logbook"), Qt::LeftButton);
    QTest::mouseClick(toggle("checklists"), Qt::LeftButton);
    QCoreApplication::processEvents();
    // The stored order is the order of pinning. An absent key gives no value and is compared as an
    // empty list.
    EXPECT_EQ(m_prefs.getStringList(QuickAccessSettingsService::prefsKey).value_or(QStringList()), (QStringList{"logbook", "checklists"}));
    EXPECT_FALSE(toggle("scratchpad")->isEnabled());
    EXPECT_TRUE(limit->isVisible());
    QTest::mouseClick(toggle("checklists"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(toggle("scratchpad")->isEnabled());
    EXPECT_FALSE(limit->isVisible());

    // A pin naming no tool is listed and can be unpinned, so it does not hold a slot for good.
    m_prefs.setStringList(QuickAccessSettingsService::prefsKey, {QStringLiteral("gone"), QStringLiteral("checklists")});
    // Built after the store was changed, so it starts with two pins, one of which matches no tool.
    QuickAccessSettingsScreen stale(m_prefs);
    stale.show();
    ToggleSwitch* gone = stale.toggle(QStringLiteral("gone"));
    ASSERT_NE(gone, nullptr);
    EXPECT_TRUE(gone->isChecked());
    // The unknown pin counts towards the limit: "gone" and "checklists" fill both slots.
    EXPECT_FALSE(stale.toggle(QStringLiteral("logbook"))->isEnabled());
    QTest::mouseClick(gone, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_prefs.getStringList(QuickAccessSettingsService::prefsKey).value_or(QStringList()), QStringList{QStringLiteral("checklists")});
    EXPECT_TRUE(stale.toggle(QStringLiteral("logbook"))->isEnabled());
}

} // namespace
} // namespace qm
