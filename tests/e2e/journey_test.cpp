// A new pilot's first session with the local flavour, end to end: the real local services, the
// data pack builder and the receiver simulator as programs, and the app's real widgets. Each
// step's screen goes to the gallery as journey__NN_step.png.
#include "core/preferences/preferences_store.h"
#include "data/adsb/gdl90_service_options.h"
#include "data/sync/sync_service.h"
#include "data/sync/user_data_cache.h"
#include "data/backend/convex_client_provider.h"
#include "presentation/flight_detection/flight_detector_bloc.h"
#include "presentation/common/holder_scope.h"
#include "data/flight_plan/flight_plan_repository.h"
#include "data/logbook/logbook_repository_impl.h"
#include "data/waypoints/user_waypoints_repository.h"
#include "e2e/demo_flight_test.h"
#include "local_flavour/local_app.h"
#include "presentation/adsb/traffic_bloc.h"
#include "presentation/common/app_router.h"
#include "presentation/location/location_bloc.h"
#include "presentation/logbook/logbook_entry_card_delegate.h"
#include "presentation/logbook/pending_flight_card.h"
#include "presentation/waypoints/save_waypoint_dialog.h"
#include "support/app_data_dir_test.h"
#include "support/receiver_fixture.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>

namespace qm {
namespace {

double distanceDegrees(const LatLng& a, const LatLng& b) { return std::hypot(a.latitude - b.latitude, a.longitude - b.longitude); }

class JourneyTest : public test::DemoFlightTest {
protected:
    JourneyTest() : DemoFlightTest(QStringLiteral("journey")) {}

    static UserWaypointsRepository waypoints(test::LocalApp& app)
    {
        AppServices& s = app.services();
        return UserWaypointsRepository({s.convexClient(), s.userDataCache(), s.sync()}, s.clock());
    }

    // Saves a waypoint through the map's own dialog, typed as a pilot types it.
    void saveWaypoint(test::LocalApp& app, const QString& name, LatLng point)
    {
        SaveWaypointDialog* dialog = SaveWaypointDialog::open(app.mainWindow()->mapScreen(), point, std::nullopt, waypoints(app));
        ASSERT_NE(dialog, nullptr);
        QTest::keyClicks(dialog->nameField(), name);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return test::runTask(waypoints(app).findByName(name)).has_value(); }));
    }

    // The names of the pilot's waypoints on the backend, not removed.
    static QStringList backendWaypoints(test::LocalApp& app)
    {
        QStringList names;
        const QJsonValue rows = test::runTask(app.services().convexClient().query(UserWaypointsRepository::kListFunction));
        for (const QJsonValue& row : rows.toArray()) {
            if (!row.toObject().contains(QStringLiteral("deletedAt"))) {
                names << row.toObject().value(QStringLiteral("name")).toString();
            }
        }
        names.sort();
        return names;
    }

    static void push(test::LocalApp& app, const QString& location) { app.mainWindow()->router()->push(location); }

    // Types into the named box as a pilot does, over whatever it held.
    static QString textOf(test::LocalApp& app, const QString& name)
    {
        if (auto* label = app.findVisible<QLabel>(name)) {
            return label->text();
        }
        if (auto* button = app.findVisible<QAbstractButton>(name)) {
            return button->text() + QLatin1Char(' ') + button->toolTip();
        }
        return {};
    }

    // The backend's rows of one list function for this pilot, removed ones left out.
    static QJsonArray backendRows(test::LocalApp& app, const QString& function)
    {
        QJsonArray rows;
        for (const QJsonValue& row : test::runTask(app.services().convexClient().query(function)).toArray()) {
            const QJsonValue deleted = row.toObject().value(QStringLiteral("deletedAt"));
            if (deleted.isUndefined() || deleted.isNull()) {
                rows.append(row);
            }
        }
        return rows;
    }
    // The checklist runs the backend keeps, read from its own database (no function lists them).
    QStringList storedRunStatuses() const
    {
        QStringList statuses;
        SQLite::Database db(QDir(m_services.dataDir()).filePath(QStringLiteral("backend.db")).toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement query(db, "SELECT fields FROM records WHERE family = 'checklistRuns'");
        while (query.executeStep()) {
            const QJsonObject fields = QJsonDocument::fromJson(QByteArray::fromStdString(query.getColumn(0).getString())).object();
            statuses << fields.value(QStringLiteral("status")).toString();
        }
        return statuses;
    }
};

TEST_F(JourneyTest, ANewPilotSignsUpInstallsTheDataFliesAndFindsEverythingAgainAfterARestart)
{
    const quint16 receiverPort = test::freeUdpPorts(1).front();
    Gdl90ServiceOptions receiverOptions = Gdl90ServiceOptions::machineLocal();
    receiverOptions.standardPorts = {receiverPort};
    {
        test::LocalApp app(m_services, dir().path(), receiverOptions);
        app.show();
        ASSERT_NE(app.waitFor(QStringLiteral("key_login_email_field")), nullptr);
        shot(app, QStringLiteral("01_sign_in"));
        ASSERT_TRUE(app.signInThroughTheLoginScreen(m_services, QStringLiteral("pilot@example.com")));
        shot(app, QStringLiteral("02_first_map"));

        // The map offers the data; its screen downloads the pack's aviation database.
        ASSERT_TRUE(installAviationDataFromTheOffer(app));
        shot(app, QStringLiteral("03_data_installed"));
        // Back on the map the offer is gone.
        goTo(app, QStringLiteral("/map"));
        test::LocalApp::pumpEvents(300);
        QWidget* card = app.find(QStringLiteral("key_map_get_started"));
        EXPECT_TRUE(!card || !card->isVisible()) << "the get-started card stays after the data is installed";

        // KPAO in the Airports tab, with its runway.
        goTo(app, QStringLiteral("/plates"));
        auto* search = app.waitFor<QLineEdit>(QStringLiteral("plates_search_field"));
        ASSERT_NE(search, nullptr);
        search->setFocus();
        QTest::keyClicks(search, QStringLiteral("KPAO"));
        ASSERT_TRUE(app.click(QStringLiteral("airport_tile_KPAO")));
        ASSERT_NE(app.waitFor(QStringLiteral("runway_row")), nullptr);
        shot(app, QStringLiteral("04_airport_kpao"));

        // The receiver, switched on parked at KPAO: nothing is set by hand. The map listens for a
        // receiver from its start (re-trying each minute once the link gives up), and with no GPS
        // of this machine's own the receiver's is the position. Then it flies the short hop
        // KPAO-KSQL (at its fastest), which lands while the pilot plans below.
        m_receiver.setProcessChannelMode(QProcess::MergedChannels);
        test::endWithThisProcess(m_receiver);
        m_receiver.start(QStringLiteral(QM_RECEIVER_PROGRAM),
                         {QStringLiteral("--port"), QString::number(receiverPort), QStringLiteral("--announcement-port"), QStringLiteral("0"),
                          QStringLiteral("--control-port"), QStringLiteral("0"), QStringLiteral("--time-factor"), QStringLiteral("10"),
                          QStringLiteral("--route"), QStringLiteral("KPAO KSQL"), QStringLiteral("--cruise-altitude"), QStringLiteral("1500"),
                          QStringLiteral("--database"), QDir(dir().path()).filePath(QStringLiteral("quillmarsh.db")), QStringLiteral("--paused")});
        ASSERT_TRUE(m_receiver.waitForStarted(10'000));
        FlightDetectorBloc* detection = HolderScope::find<FlightDetectorBloc>(app.mainWindow()->mapScreen());
        ASSERT_NE(detection, nullptr);
        LocationBloc& location = app.services().container().get<LocationBloc>();
        ASSERT_TRUE(test::waitUntil([&] { return location.state().activeSource == GpsSource::gdl90Ownship && location.state().position; },
                                    90'000))
            << "the receiver's GPS is the position: " << m_receiver.readAll().toStdString();
        EXPECT_EQ(location.state().preferredSource, GpsSource::device) << "nothing was chosen";
        EXPECT_FALSE(app.services().preferences().getString(QStringLiteral("gps_source")).has_value());
        goTo(app, QStringLiteral("/map"));
        shot(app, QStringLiteral("05_receiver"));
        m_receiver.write("start\n");
        const LatLng first = *location.state().position;
        EXPECT_LT(distanceDegrees(first, {37.461, -122.115}), 0.2) << "the flight starts near KPAO";
        ASSERT_TRUE(test::waitUntil([&] { return distanceDegrees(*location.state().position, first) > 0.002; }, 30'000))
            << "the own aircraft moves";
        TrafficBloc& traffic = app.services().container().get<TrafficBloc>();
        ASSERT_TRUE(test::waitUntil([&] { return traffic.state().traffic.size() > 0; }, 30'000)) << "traffic appears";
        goTo(app, QStringLiteral("/map"));
        shot(app, QStringLiteral("06_flying"));

        // An aircraft of the pilot's own.
        push(app, QStringLiteral("/settings/aircraft/edit"));
        const std::pair<const char*, const char*> aircraftFields[] = {
            {"tail", "N123QM"},        {"type", "C172"},         {"cruise", "110"},      {"fuel_burn", "8.5"},
            {"usable_fuel", "40"},     {"empty_weight", "1650"}, {"max_gross", "2550"}, {"home_base", "KPAO"},
            {"home_base_phone", "6505550100"}};
        for (const auto& [key, text] : aircraftFields) {
            ASSERT_TRUE(app.typeInto(QStringLiteral("aircraft_input_") + QString::fromLatin1(key), QString::fromLatin1(text)));
        }
        shot(app, QStringLiteral("07_aircraft"));
        ASSERT_TRUE(app.click(QStringLiteral("aircraft_edit_save")));
        ASSERT_TRUE(test::waitUntil([&] { return !app.find(QStringLiteral("aircraft_edit_screen")); }, 15'000)) << "the aircraft is saved";

        // The route typed into the route panel, one identifier after another, and the aircraft.
        goTo(app, QStringLiteral("/map"));
        ASSERT_TRUE(app.click(QStringLiteral("nav-route")));
        ASSERT_NE(app.waitFor(QStringLiteral("floating_route_panel")), nullptr);
        const QStringList route{QStringLiteral("KPAO"), QStringLiteral("SUNOL"), QStringLiteral("KLVK")};
        for (int i = 0; i < route.size(); ++i) {
            if (!app.waitFor(QStringLiteral("route_inline_field"), 2'000)) {
                ASSERT_TRUE(app.click(QStringLiteral("route_add_slot")));
            }
            ASSERT_TRUE(app.typeInto(QStringLiteral("route_inline_field"), route[i]));
            QTest::keyClick(app.findVisible<QLineEdit>(QStringLiteral("route_inline_field")), Qt::Key_Return);
            ASSERT_NE(app.waitFor(QStringLiteral("waypoint_%1").arg(i), 10'000), nullptr) << route[i].toStdString();
        }
        ASSERT_TRUE(app.click(QStringLiteral("key_aircraft_selector")));
        QAction* choice = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            for (QAction* action : app.root().findChildren<QAction*>()) {
                if (action->objectName().startsWith(QStringLiteral("aircraft_action_"))) {
                    choice = action;
                }
            }
            return choice != nullptr;
        }));
        choice->trigger();
        ASSERT_TRUE(test::waitUntil([&] { return textOf(app, QStringLiteral("key_aircraft_selector")).contains(QStringLiteral("N123QM")); }))
            << "the route flies the pilot's aircraft";
        // Eastbound under VFR: 5,500 ft, one of the altitudes the picker offers for the course.
        ASSERT_TRUE(app.click(QStringLiteral("key_altitude_input")));
        ASSERT_TRUE(app.click(QStringLiteral("altitude_5500")));

        // The nav log with the scenario's winds aloft and the trip's fuel.
        ASSERT_TRUE(app.click(QStringLiteral("key_route_view_toggle_navlog")));
        ASSERT_NE(app.waitFor(QStringLiteral("navlog_table")), nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return textOf(app, QStringLiteral("key_navlog_winds_source")).contains(QStringLiteral(" winds")); }))
            << textOf(app, QStringLiteral("key_navlog_winds_source")).toStdString();
        // Each leg's wind is the scenario's at the cruise altitude.
        auto* legs = app.findVisible<QTableView>(QStringLiteral("navlog_table"));
        ASSERT_NE(legs, nullptr);
        int windColumn = -1;
        for (int column = 0; column < legs->model()->columnCount(); ++column) {
            if (legs->model()->headerData(column, Qt::Horizontal).toString() == QStringLiteral("WIND")) {
                windColumn = column;
            }
        }
        ASSERT_GE(windColumn, 0);
        ASSERT_TRUE(test::waitUntil([&] {
            const QString wind = legs->model()->index(0, windColumn).data().toString();
            return wind.contains(QRegularExpression(QStringLiteral("\\d")));
        })) << legs->model()->index(0, windColumn).data().toString().toStdString();
        const QString tripFuel = textOf(app, QStringLiteral("navlog_trip_fuel"));
        EXPECT_TRUE(tripFuel.contains(QRegularExpression(QStringLiteral("[1-9]")))) << tripFuel.toStdString();
        shot(app, QStringLiteral("08_nav_log"));

        // Filed with Flight Service, whose stand-in answers with the plan's status.
        ASSERT_TRUE(app.click(QStringLiteral("key_route_view_toggle_route")));
        ASSERT_TRUE(app.click(QStringLiteral("route_action_file")));
        ASSERT_TRUE(app.click(QStringLiteral("hub_file_flight_plan")));
        ASSERT_NE(app.waitFor(QStringLiteral("key_filing_sheet")), nullptr);
        if (!app.waitFor(QStringLiteral("key_filing_type"), 2'000)) {
            ASSERT_TRUE(app.click(QStringLiteral("key_filing_aircraft_summary")));
        }
        const std::pair<const char*, const char*> filingFields[] = {
            {"key_filing_type", "C172"},      {"key_filing_equipment", "SG"}, {"key_filing_surveillance", "C"},
            {"key_filing_home_base", "KPAO"}, {"key_filing_home_base_phone", "6505550100"}, {"key_filing_pilot_name", "Pat Pilot"},
            {"key_filing_pilot_phone", "6505550101"}};
        for (const auto& [key, text] : filingFields) {
            ASSERT_TRUE(app.typeInto(QString::fromLatin1(key), QString::fromLatin1(text)));
        }
        ASSERT_TRUE(app.click(QStringLiteral("key_filing_rules_vfr")));
        ASSERT_TRUE(app.click(QStringLiteral("key_filing_submit")));
        ASSERT_TRUE(test::waitUntil([&] { return !textOf(app, QStringLiteral("key_filing_status_line")).isEmpty(); }, 20'000))
            << textOf(app, QStringLiteral("key_filing_error")).toStdString();
        shot(app, QStringLiteral("09_filed"));
        EXPECT_TRUE(textOf(app, QStringLiteral("key_filing_status_line")).startsWith(QStringLiteral("Filed")))
            << textOf(app, QStringLiteral("key_filing_status_line")).toStdString();
        QTest::keyClick(app.find(QStringLiteral("key_filing_sheet")), Qt::Key_Escape);
        test::LocalApp::pumpEvents(300);

        // Then saved as a plan (which clears the route being edited).
        ASSERT_TRUE(app.click(QStringLiteral("route_action_save")));
        ASSERT_TRUE(app.typeInto(QStringLiteral("save_route_name"), QStringLiteral("Livermore lunch")));
        ASSERT_TRUE(app.click(QStringLiteral("save_route_save")));
        ASSERT_TRUE(test::waitUntil([&] { return backendRows(app, FlightPlanRepository::kListFunction).size() == 1; }, 15'000))
            << "the route reaches the backend as a plan";

        // A checklist of the pilot's own, run to the end.
        goTo(app, QStringLiteral("/checklists"));
        ASSERT_TRUE(app.click(QStringLiteral("key_checklist_create")));
        ASSERT_TRUE(app.typeInto(QStringLiteral("key_checklist_name"), QStringLiteral("Before takeoff")));
        const auto rowsShown = [&app] {
            return app.root().findChildren<QWidget*>(QRegularExpression(QStringLiteral("^key_checklist_row_"))).size();
        };
        for (const char* item : {"Flaps", "Trim"}) {
            const qsizetype before = rowsShown();
            ASSERT_TRUE(app.click(app.waitFor(QStringLiteral("key_add_first_item"), 2'000) ? QStringLiteral("key_add_first_item")
                                                                                            : QStringLiteral("key_add_item")));
            ASSERT_TRUE(app.typeInto(QStringLiteral("key_item_text"), QString::fromLatin1(item)));
            ASSERT_TRUE(app.click(QStringLiteral("key_checklist_dialog_confirm")));
            // The row comes once the dialog has closed.
            ASSERT_TRUE(test::waitUntil([&] { return rowsShown() > before; })) << item;
        }
        ASSERT_TRUE(app.click(QStringLiteral("key_checklist_save")));
        ASSERT_TRUE(test::waitUntil([&] { return backendRows(app, QStringLiteral("checklists:list")).size() == 1; }, 15'000));
        const QString checklistId = backendRows(app, QStringLiteral("checklists:list")).first().toObject().value(QStringLiteral("_id")).toString();
        ASSERT_TRUE(app.click(QStringLiteral("key_checklist_") + checklistId));
        ASSERT_TRUE(app.click(QStringLiteral("key_checklist_action_run")));
        ASSERT_NE(app.waitFor(QStringLiteral("checklist_run_screen")), nullptr);
        for (QWidget* row : app.root().findChildren<QWidget*>(QRegularExpression(QStringLiteral("^key_checklist_run_item_")))) {
            QTest::mouseClick(row, Qt::LeftButton);
            test::LocalApp::pumpEvents(200);
        }
        ASSERT_NE(app.waitFor(QStringLiteral("key_checklist_run_footer")), nullptr);
        shot(app, QStringLiteral("10_checklist_run"));
        ASSERT_TRUE(test::waitUntil([&] { return storedRunStatuses() == QStringList{QStringLiteral("completed")}; }, 15'000))
            << storedRunStatuses().join(QLatin1Char(',')).toStdString();
        ASSERT_TRUE(app.click(QStringLiteral("key_checklist_run_done")));

        // A user waypoint, stored on the device and sent to the backend.
        goTo(app, QStringLiteral("/map"));
        saveWaypoint(app, QStringLiteral("HOME1"), {37.47, -122.10});
        ASSERT_TRUE(test::waitUntil([&] { return app.services().sync().lastPendingCount() == 0; }));
        EXPECT_EQ(backendWaypoints(app), QStringList{QStringLiteral("HOME1")});
        shot(app, QStringLiteral("11_waypoint_saved"));

        // The hop has landed at KSQL: the logbook holds it as a pending flight, and the pilot logs it.
        ASSERT_TRUE(test::waitUntil([&] { return detection->state().pendingFlights.size() == 1; }, 120'000)) << m_receiver.readAll().toStdString();
        goTo(app, QStringLiteral("/logbook"));
        PendingFlightCard* pending = nullptr;
        ASSERT_TRUE(test::waitUntil(
            [&] {
                pending = app.root().findChild<PendingFlightCard*>();
                return pending && pending->isVisible();
            },
            15'000));
        shot(app, QStringLiteral("12_pending_flight"));
        QTest::mouseClick(pending, Qt::LeftButton);
        // The hop took under a minute at the simulator's speed: the pilot enters the time flown.
        ASSERT_TRUE(app.typeInto(QStringLiteral("key_logbook_total"), QStringLiteral("0.3")));
        ASSERT_TRUE(app.typeInto(QStringLiteral("key_logbook_tail"), QStringLiteral("N123QM")));
        ASSERT_TRUE(app.typeInto(QStringLiteral("key_logbook_type"), QStringLiteral("C172")));
        ASSERT_TRUE(app.click(QStringLiteral("key_logbook_save")));
        ASSERT_TRUE(test::waitUntil([&] { return backendRows(app, LogbookRepositoryImpl::kListFunction).size() == 1; }, 15'000))
            << "the logged flight reaches the backend";
        const QJsonObject logged = backendRows(app, LogbookRepositoryImpl::kListFunction).first().toObject();
        EXPECT_EQ(logged.value(QStringLiteral("departure")).toString(), QStringLiteral("KPAO"));
        EXPECT_EQ(logged.value(QStringLiteral("destination")).toString(), QStringLiteral("KSQL"));
        // Logged, it is no longer pending.
        EXPECT_TRUE(test::waitUntil([&] { return detection->state().pendingFlights.empty(); }, 10'000)) << "the logged flight stays pending";
        test::LocalApp::pumpEvents(500);
        shot(app, QStringLiteral("13_logged"));
        m_receiver.terminate();
        m_receiver.waitForFinished(5'000);
        app.quit(m_services);
    }

    // A second start: the session, the data, the plan, the logbook, the checklist run and the
    // waypoint are still there, here and on the backend.
    QString output;
    ASSERT_TRUE(m_services.restart(&output)) << output.toStdString();
    test::LocalApp app(m_services, dir().path(), receiverOptions);
    app.show();
    ASSERT_TRUE(test::waitUntil([&] { return app.mainWindow() && app.mainWindow()->isVisible() && app.services().convexClient().hasAuthSession(); }))
        << "signed in still";
    test::LocalApp::pumpEvents(500);
    QWidget* offer = app.find(QStringLiteral("key_map_get_started_button"));
    EXPECT_TRUE(!offer || !offer->isVisible()) << "the data stays installed";
    EXPECT_EQ(backendRows(app, FlightPlanRepository::kListFunction).size(), 1);
    EXPECT_EQ(backendRows(app, LogbookRepositoryImpl::kListFunction).size(), 1);
    EXPECT_EQ(storedRunStatuses(), QStringList{QStringLiteral("completed")});
    goTo(app, QStringLiteral("/flight-plans"));
    ASSERT_TRUE(test::waitUntil([&] { return app.root().findChildren<QLabel*>().size() > 0 && [&] {
        for (QLabel* label : app.root().findChildren<QLabel*>()) {
            if (label->isVisible() && label->text().contains(QStringLiteral("Livermore lunch"))) {
                return true;
            }
        }
        return false;
    }(); })) << "the saved plan is listed";
    shot(app, QStringLiteral("14_plans_after_restart"));
    goTo(app, QStringLiteral("/logbook"));
    // The logbook reads the backend's list again, which marks the entry's track without sending
    // it: the entry still offers its track.
    ASSERT_TRUE(test::waitUntil([&] { return app.services().convexClient().hasAuthSession(); }));
    test::LocalApp::pumpEvents(3'500);
    const std::vector<LogbookEntry> logged = test::runTask(app.services().userDataCache().getMergedLogbookEntries());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(LogbookEntryCardDelegate::hasTrack(logged.front())) << "the logged flight keeps its track after a restart";
    shot(app, QStringLiteral("15_logbook_after_restart"));
    goTo(app, QStringLiteral("/waypoints"));
    ASSERT_NE(app.waitFor(QStringLiteral("waypoints_list")), nullptr);
    ASSERT_TRUE(test::runTask(waypoints(app).findByName(QStringLiteral("HOME1"))));
    EXPECT_EQ(backendWaypoints(app), QStringList{QStringLiteral("HOME1")});
    shot(app, QStringLiteral("16_after_restart"));

    // The backend goes down; a waypoint saved meanwhile reaches it once it is back.
    m_services.stop();
    goTo(app, QStringLiteral("/map"));
    saveWaypoint(app, QStringLiteral("LAKE2"), {37.60, -121.90});
    app.services().sync().syncNow();
    ASSERT_TRUE(test::waitUntil([&] { return app.services().sync().lastPendingCount() == 1 && !app.services().sync().isSyncing(); }));
    shot(app, QStringLiteral("17_offline_change"));
    ASSERT_TRUE(m_services.restart(&output)) << output.toStdString();
    app.services().sync().syncNow();
    ASSERT_TRUE(test::waitUntil([&] { return app.services().sync().lastPendingCount() == 0; }));
    EXPECT_EQ(backendWaypoints(app), (QStringList{QStringLiteral("HOME1"), QStringLiteral("LAKE2")}));
    goTo(app, QStringLiteral("/waypoints"));
    shot(app, QStringLiteral("18_back_online"));
    app.quit(m_services);
}

} // namespace
} // namespace qm
