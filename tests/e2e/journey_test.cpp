// A new pilot's first session with the local flavour, end to end: the real local services, the
// data pack builder and the receiver simulator as programs, and the app's real widgets. Each
// step's screen goes to the gallery as journey__NN_step.png.
#include "data/adsb/gdl90_service_options.h"
#include "data/sync/sync_service.h"
#include "data/sync/user_data_cache.h"
#include "data/backend/convex_client_provider.h"
#include "data/waypoints/user_waypoints_repository.h"
#include "e2e/demo_pack.h"
#include "local_flavour/local_app.h"
#include "presentation/adsb/traffic_bloc.h"
#include "presentation/common/app_router.h"
#include "presentation/location/location_bloc.h"
#include "presentation/waypoints/save_waypoint_dialog.h"
#include "support/app_data_dir_test.h"
#include "support/receiver_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace qm {
namespace {

double distanceDegrees(const LatLng& a, const LatLng& b) { return std::hypot(a.latitude - b.latitude, a.longitude - b.longitude); }

class JourneyTest : public test::AppDataDirTest {
protected:
    void SetUp() override
    {
        AppDataDirTest::SetUp();
        QString output;
        ASSERT_TRUE(m_services.start({}, &output)) << output.toStdString();
        ASSERT_TRUE(test::buildDemoPack(m_sources.path(), m_services.packDir(), &output)) << output.toStdString();
        m_gallery = qEnvironmentVariable("QM_JOURNEY_GALLERY", QStringLiteral(QM_JOURNEY_GALLERY));
        QDir().mkpath(m_gallery);
    }
    void TearDown() override
    {
        if (m_receiver.state() != QProcess::NotRunning) {
            m_receiver.terminate();
            m_receiver.waitForFinished(5'000);
        }
        AppDataDirTest::TearDown();
    }

    void shot(test::LocalApp& app, const QString& step)
    {
        test::LocalApp::pumpEvents(300);
        const QString file = QDir(m_gallery).filePath(QStringLiteral("journey__%1.png").arg(step));
        EXPECT_TRUE(app.root().grab().save(file)) << file.toStdString();
    }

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

    static void goTo(test::LocalApp& app, const QString& location) { app.mainWindow()->router()->go(location); }

    test::LocalServices m_services;
    QTemporaryDir m_sources;
    QProcess m_receiver;
    QString m_gallery;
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
        ASSERT_TRUE(app.click(QStringLiteral("key_map_get_started_button")));
        // The screen rebuilds its cards as its update check answers, and a tap on a card that is
        // being replaced is lost: the pilot taps again.
        const auto downloading = [&app] {
            QWidget* progress = app.find(QStringLiteral("data_status_progress"));
            QWidget* done = app.find(QStringLiteral("key_data_aviation_installed_version"));
            return (progress && progress->isVisible()) || (done && done->isVisible());
        };
        for (int tap = 0; tap < 5 && !downloading(); ++tap) {
            ASSERT_TRUE(app.click(QStringLiteral("key_data_download_aviation")));
            test::waitUntil(downloading, 5'000);
        }
        ASSERT_NE(app.waitFor(QStringLiteral("key_data_aviation_installed_version"), 60'000), nullptr);
        shot(app, QStringLiteral("03_data_installed"));

        // KPAO in the Airports tab, with its runway.
        goTo(app, QStringLiteral("/plates"));
        auto* search = app.waitFor<QLineEdit>(QStringLiteral("plates_search_field"));
        ASSERT_NE(search, nullptr);
        search->setFocus();
        QTest::keyClicks(search, QStringLiteral("KPAO"));
        ASSERT_TRUE(app.click(QStringLiteral("airport_tile_KPAO")));
        ASSERT_NE(app.waitFor(QStringLiteral("runway_row")), nullptr);
        shot(app, QStringLiteral("04_airport_kpao"));

        // The receiver: the app listens, takes its GPS, and the simulator flies KPAO-KLVK-KPAO.
        goTo(app, QStringLiteral("/settings/adsb"));
        ASSERT_TRUE(app.click(QStringLiteral("key_adsb_source_gdl90")));
        ASSERT_TRUE(app.click(QStringLiteral("key_adsb_connect")));
        m_receiver.setProcessChannelMode(QProcess::MergedChannels);
        test::endWithThisProcess(m_receiver);
        m_receiver.start(QStringLiteral(QM_RECEIVER_PROGRAM),
                         {QStringLiteral("--port"), QString::number(receiverPort), QStringLiteral("--announcement-port"), QStringLiteral("0"),
                          QStringLiteral("--control-port"), QStringLiteral("0"), QStringLiteral("--time-factor"), QStringLiteral("10")});
        ASSERT_TRUE(m_receiver.waitForStarted(10'000));
        LocationBloc& location = app.services().container().get<LocationBloc>();
        ASSERT_TRUE(test::waitUntil([&] { return location.state().hasOwnshipGps; }, 30'000)) << m_receiver.readAll().toStdString();
        // Its GPS is offered once its reports arrive.
        ASSERT_TRUE(app.click(QStringLiteral("key_adsb_gps_gdl90")));
        ASSERT_TRUE(test::waitUntil([&] { return location.state().activeSource == GpsSource::gdl90Ownship && location.state().position; }))
            << "the receiver's GPS is the position";
        shot(app, QStringLiteral("05_receiver"));
        const LatLng first = *location.state().position;
        EXPECT_LT(distanceDegrees(first, {37.461, -122.115}), 0.2) << "the flight starts near KPAO";
        ASSERT_TRUE(test::waitUntil([&] { return distanceDegrees(*location.state().position, first) > 0.002; }, 30'000))
            << "the own aircraft moves";
        TrafficBloc& traffic = app.services().container().get<TrafficBloc>();
        ASSERT_TRUE(test::waitUntil([&] { return traffic.state().traffic.size() > 0; }, 30'000)) << "traffic appears";
        goTo(app, QStringLiteral("/map"));
        shot(app, QStringLiteral("06_flying"));

        // A user waypoint, stored on the device and sent to the backend.
        saveWaypoint(app, QStringLiteral("HOME1"), {37.47, -122.10});
        ASSERT_TRUE(test::waitUntil([&] { return app.services().sync().lastPendingCount() == 0; }));
        EXPECT_EQ(backendWaypoints(app), QStringList{QStringLiteral("HOME1")});
        shot(app, QStringLiteral("07_waypoint_saved"));
        m_receiver.terminate();
        m_receiver.waitForFinished(5'000);
        app.quit(m_services);
    }

    // A second start: the session, the data and the waypoint are still there.
    QString output;
    ASSERT_TRUE(m_services.restart(&output)) << output.toStdString();
    test::LocalApp app(m_services, dir().path(), receiverOptions);
    app.show();
    ASSERT_TRUE(test::waitUntil([&] { return app.mainWindow() && app.mainWindow()->isVisible() && app.services().convexClient().hasAuthSession(); }))
        << "signed in still";
    test::LocalApp::pumpEvents(500);
    QWidget* offer = app.find(QStringLiteral("key_map_get_started_button"));
    EXPECT_TRUE(!offer || !offer->isVisible()) << "the data stays installed";
    goTo(app, QStringLiteral("/waypoints"));
    ASSERT_NE(app.waitFor(QStringLiteral("waypoints_list")), nullptr);
    ASSERT_TRUE(test::runTask(waypoints(app).findByName(QStringLiteral("HOME1"))));
    EXPECT_EQ(backendWaypoints(app), QStringList{QStringLiteral("HOME1")});
    shot(app, QStringLiteral("08_after_restart"));

    // The backend goes down; a waypoint saved meanwhile reaches it once it is back.
    m_services.stop();
    goTo(app, QStringLiteral("/map"));
    saveWaypoint(app, QStringLiteral("LAKE2"), {37.60, -121.90});
    app.services().sync().syncNow();
    ASSERT_TRUE(test::waitUntil([&] { return app.services().sync().lastPendingCount() == 1 && !app.services().sync().isSyncing(); }));
    shot(app, QStringLiteral("09_offline_change"));
    ASSERT_TRUE(m_services.restart(&output)) << output.toStdString();
    app.services().sync().syncNow();
    ASSERT_TRUE(test::waitUntil([&] { return app.services().sync().lastPendingCount() == 0; }));
    EXPECT_EQ(backendWaypoints(app), (QStringList{QStringLiteral("HOME1"), QStringLiteral("LAKE2")}));
    goTo(app, QStringLiteral("/waypoints"));
    shot(app, QStringLiteral("10_back_online"));
    app.quit(m_services);
}

} // namespace
} // namespace qm
