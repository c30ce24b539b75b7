// The receiver simulator as a pilot sees it in the local flavour: the real local services and
// data pack, the simulator flying a circuit at Palo Alto at ten times speed with its traffic and
// FIS-B weather, and the app's real widgets. Each view goes to the gallery as receiver__NN_view.png.
#include "data/adsb/gdl90_service_options.h"
#include "e2e/demo_flight_test.h"
#include "local_flavour/local_app.h"
#include "platform/map/map_view.h"
#include "presentation/adsb/traffic_bloc.h"
#include "presentation/common/app_router.h"
#include "presentation/common/holder_scope.h"
#include "presentation/flight_detection/flight_detector_bloc.h"
#include "presentation/location/location_bloc.h"
#include "support/app_data_dir_test.h"
#include "support/receiver_fixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QScrollArea>
#include <QTemporaryDir>

namespace qm {
namespace {

class ReceiverTourTest : public test::DemoFlightTest {
protected:
    ReceiverTourTest() : DemoFlightTest(QStringLiteral("receiver")) {}
    void shot(test::LocalApp& app, const QString& view) { DemoFlightTest::shot(app, view, 400); }
};

TEST_F(ReceiverTourTest, TheCircuitItsTrafficAndWeatherShowInTheAppAndThePendingFlightAfterLanding)
{
    const quint16 receiverPort = test::freeUdpPorts(1).front();
    Gdl90ServiceOptions receiverOptions = Gdl90ServiceOptions::machineLocal();
    receiverOptions.standardPorts = {receiverPort};
    test::LocalApp app(m_services, dir().path(), receiverOptions);
    app.show();
    ASSERT_TRUE(app.signInThroughTheLoginScreen(m_services, QStringLiteral("pilot@example.com")));
    // The pack's aviation data, so the map has its airports.
    ASSERT_TRUE(installAviationDataFromTheOffer(app));

    goTo(app, QStringLiteral("/settings/adsb"));
    ASSERT_TRUE(app.connectReceiverOn(receiverPort));
    m_receiver.setProcessChannelMode(QProcess::MergedChannels);
    test::endWithThisProcess(m_receiver);
    m_receiver.start(QStringLiteral(QM_RECEIVER_PROGRAM),
                     {QStringLiteral("--route"), QStringLiteral("KPAO"), QStringLiteral("--port"), QString::number(receiverPort),
                      QStringLiteral("--announcement-port"), QStringLiteral("0"), QStringLiteral("--control-port"), QStringLiteral("0"),
                      QStringLiteral("--time-factor"), QStringLiteral("10"), QStringLiteral("--pack-dir"), m_services.packDir()});
    ASSERT_TRUE(m_receiver.waitForStarted(10'000));
    LocationBloc& location = app.services().container().get<LocationBloc>();
    ASSERT_TRUE(test::waitUntil([&] { return location.state().hasOwnshipGps; }, 30'000)) << m_receiver.readAll().toStdString();
    ASSERT_TRUE(app.click(QStringLiteral("key_adsb_gps_gdl90")));
    ASSERT_TRUE(test::waitUntil([&] { return location.state().activeSource == GpsSource::gdl90Ownship && location.state().position; }));

    // Traffic with the alert, and the count in the status bar ("ADS-B 5T" and the like).
    TrafficBloc& traffic = app.services().container().get<TrafficBloc>();
    // The link's change reaches the holder a turn of the event loop after the datagrams that
    // brought it, so on a busy machine the first targets can come in while it still says
    // "Connecting...": wait for both.
    const auto statusNow = [&] { return traffic.state().statusText(QDateTime::currentDateTimeUtc()); };
    const auto trafficShown = [&] {
        const QString status = statusNow();
        return traffic.state().traffic.size() >= 3 && status.startsWith(QLatin1String("ADS-B ")) && status.endsWith(QLatin1Char('T'));
    };
    ASSERT_TRUE(test::waitUntil(trafficShown, 30'000)) << "traffic appears, counted in the status: " << statusNow().toStdString();
    for (const Traffic& t : traffic.state().traffic.values())
        EXPECT_NE(t.icaoAddress.toUpper(), QStringLiteral("A1B2C3")) << "the own aircraft's echo is never traffic";

    // FIS-B: the stations of the pack, heard over the receiver.
    auto* fisb = app.waitFor<QLabel>(QStringLiteral("key_adsb_status_fisb"));
    ASSERT_NE(fisb, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return fisb->text().contains(QLatin1String("METARs received")) && !fisb->text().startsWith(QLatin1Char('0')); }, 30'000))
        << fisb->text().toStdString();
    for (QWidget* w = fisb->parentWidget(); w; w = w->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
            scroll->ensureWidgetVisible(fisb, 0, 200);
            break;
        }
    }
    shot(app, QStringLiteral("01_adsb_settings_fisb"));

    // Airborne in the pattern: the map with its own-ship, breadcrumbs and traffic.
    goTo(app, QStringLiteral("/map"));
    // The data is in: the offer to get it goes, so it hides nothing of the own aircraft.
    if (QWidget* offer = app.find(QStringLiteral("key_map_get_started_dismiss")); offer && offer->isVisible())
        QTest::mouseClick(offer, Qt::LeftButton);
    ASSERT_TRUE(app.click(QStringLiteral("map_follow_button")));
    // Zoomed in on the circuit, as a pilot in the pattern would look.
    MapView* map = app.mainWindow()->mapView();
    ASSERT_TRUE(map->move(*location.state().position, 12.5));
    test::LocalApp::pumpEvents(6'000);
    shot(app, QStringLiteral("02_moving_map"));

    // The receiver's radar on the map.
    auto* radarRow = app.find<QWidget>(QStringLiteral("key_layer_adsb_radar"));
    ASSERT_NE(radarRow, nullptr);
    auto* radarBox = radarRow->findChild<QCheckBox*>();
    ASSERT_NE(radarBox, nullptr);
    radarBox->setChecked(true);
    // Out to the Bay Area, where the front's rain is.
    ASSERT_TRUE(map->move(*location.state().position, 8.5));
    test::LocalApp::pumpEvents(3'000);
    shot(app, QStringLiteral("03_receiver_radar"));

    // After landing and the taxi in, a pending flight waits in the logbook.
    FlightDetectorBloc* detector = HolderScope::find<FlightDetectorBloc>(app.mainWindow()->mapScreen());
    ASSERT_NE(detector, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !detector->state().pendingFlights.empty(); }, 180'000)) << "no flight was detected";
    goTo(app, QStringLiteral("/logbook"));
    QWidget* pending = app.waitFor(QStringLiteral("key_pending_flights_section"));
    shot(app, QStringLiteral("04_pending_flight"));
    EXPECT_NE(pending, nullptr) << "the logbook shows the pending flight";
    m_receiver.terminate();
    m_receiver.waitForFinished(5'000);
    app.quit(m_services);
}

} // namespace
} // namespace qm
