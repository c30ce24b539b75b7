#include "core/preferences/preferences_store.h"
#include "data/adsb/fisb_nexrad_decoder.h"
#include "data/adsb/gdl90_service.h"
#include "data/adsb/open_sky_service.h"
#include "data/auth/authenticated_http_client.h"
#include "platform/location/location_service.h"
#include "presentation/adsb/adsb_radar_bloc.h"
#include "presentation/adsb/adsb_settings_screen.h"
#include "presentation/adsb/traffic_bloc.h"
#include "presentation/location/location_bloc.h"
#include "presentation/weather/weather_bloc.h"
#include "support/fake_http_server.h"
#include "support/fake_position_source.h"
#include "support/fake_weather_repository.h"
#include "support/receiver_fixture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qm {

using namespace test;

namespace {

class AdsbSettingsScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        internet = std::make_unique<OpenSkyService>(server.baseUrl(), tokens, clock);
        traffic = std::make_unique<TrafficBloc>(receiver, *internet, clock);
        locationService = std::make_unique<LocationService>(clock, [](QObject* parent) {
            auto* source = new FakePositionSource(parent);
            source->answer = FakePositionSource::Answer::pending;
            return source;
        });
        location = std::make_unique<LocationBloc>(*locationService, clock, &receiver);
        weather = std::make_unique<WeatherBloc>(std::make_unique<FakeWeatherRepository>(std::make_shared<FakeWeatherRepository::Script>()),
                                                WeatherBloc::Options{.enableAutoRefresh = false, .isOffline = {}}, clock);
        radar = std::make_unique<AdsbRadarBloc>(receiver, clock);
    }

    void TearDown() override
    {
        screen.reset();
        server.waitUntilQuiet();
        traffic.reset();
        internet.reset();
    }

    AdsbSettingsScreen& open()
    {
        screen = std::make_unique<AdsbSettingsScreen>(
            AdsbSettingsServices{*traffic, *location, *weather, *radar, preferences, clock});
        screen->resize(600, 1400);
        screen->show();
        return *screen;
    }
    template <typename W>
    W* child(const QString& key) const
    {
        return screen->findChild<W*>(key);
    }

    ManualClock clock;
    TempDir dir;
    PreferencesStore preferences{dir.filePath(QStringLiteral("preferences.json"))};
    FakeHttpServer server;
    AuthenticatedHttpClient tokens{clock};
    AnnouncementRecorder recorder;
    Gdl90Service receiver{clock, localReceiverOptions(recorder)};
    std::unique_ptr<OpenSkyService> internet;
    std::unique_ptr<TrafficBloc> traffic;
    std::unique_ptr<LocationService> locationService;
    std::unique_ptr<LocationBloc> location;
    std::unique_ptr<WeatherBloc> weather;
    std::unique_ptr<AdsbRadarBloc> radar;
    std::unique_ptr<AdsbSettingsScreen> screen;
};

} // namespace

TEST_F(AdsbSettingsScreenTest, FirstVisitStartsInternetTrafficWithTheDefaults)
{
    open();
    EXPECT_TRUE(child<QRadioButton>(QStringLiteral("key_adsb_source_opensky"))->isChecked());
    EXPECT_EQ(screen->trafficSource(), TrafficSource::openSky);
    EXPECT_TRUE(screen->autoConnect());
    EXPECT_EQ(child<QLineEdit>(QStringLiteral("key_adsb_port_field"))->text(), QStringLiteral("4000"));
    // Auto-connect on: the saved source starts at once, in manual mode.
    EXPECT_EQ(traffic->state().activeSource, TrafficSource::openSky);
    EXPECT_FALSE(traffic->state().autoMode);
    EXPECT_EQ(child<QPushButton>(QStringLiteral("key_adsb_opensky_button"))->text(), QStringLiteral("Stop Traffic"));
    EXPECT_FALSE(child<QWidget>(QStringLiteral("key_adsb_connect"))->isVisibleTo(screen.get()));
}

TEST(AdsbSettingsScreenRulesTest, PortAndTimestampTexts)
{
    const struct {
        QString text;
        std::optional<QString> error;
    } ports[] = {
        {QString(), std::nullopt},
        {QStringLiteral("4000"), std::nullopt},
        {QStringLiteral("abc"), QStringLiteral("Must be a number")},
        {QStringLiteral("0"), QStringLiteral("Must be 1–65535")},
        {QStringLiteral("70000"), QStringLiteral("Must be 1–65535")},
    };
    for (const auto& p : ports) {
        EXPECT_EQ(AdsbSettingsScreen::validatePort(p.text), p.error) << p.text.toStdString();
    }
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    const struct {
        qint64 secondsAgo;
        QString text;
    } times[] = {{1, QStringLiteral("Just now")}, {59, QStringLiteral("59s ago")}, {59 * 60, QStringLiteral("59m ago")},
                 {60 * 60, QStringLiteral("1h ago")}, {-5, QStringLiteral("Just now")}};
    for (const auto& t : times) {
        EXPECT_EQ(AdsbSettingsScreen::formatTimestamp(now.addSecs(-t.secondsAgo), now), t.text);
    }
}

// A port the receiver can't use is still handed over: the receiver says what is wrong with it.
TEST_F(AdsbSettingsScreenTest, OutOfRangePortIsShownYetPassedToTheReceiver)
{
    preferences.setString(QStringLiteral("traffic_source"), QStringLiteral("gdl90"));
    preferences.setBool(QStringLiteral("adsb_auto_connect"), false);
    open();
    EXPECT_TRUE(child<QRadioButton>(QStringLiteral("key_adsb_source_gdl90"))->isChecked());
    EXPECT_FALSE(traffic->state().activeSource);
    auto* port = child<QLineEdit>(QStringLiteral("key_adsb_port_field"));
    port->clear();
    QTest::keyClicks(port, QStringLiteral("70000"));
    auto* error = child<QLabel>(QStringLiteral("key_adsb_port_error"));
    EXPECT_EQ(error->text(), QStringLiteral("Must be 1–65535"));
    EXPECT_EQ(preferences.getInt(QStringLiteral("adsb_port")), 70000);
    QTest::mouseClick(child<QPushButton>(QStringLiteral("key_adsb_connect")), Qt::LeftButton);
    EXPECT_EQ(traffic->state().connectionState, Gdl90ConnectionState::error);
    EXPECT_TRUE(traffic->state().errorMessage->startsWith(QStringLiteral("Could not listen on port 70000")));
    EXPECT_EQ(child<QLabel>(QStringLiteral("key_adsb_status_text"))->text(), *traffic->state().errorMessage);
    EXPECT_TRUE(child<QLabel>(QStringLiteral("key_adsb_error_hint"))->isVisibleTo(screen.get()));
}

TEST_F(AdsbSettingsScreenTest, ConnectingDisablesTheButtonAndThePort)
{
    preferences.setString(QStringLiteral("traffic_source"), QStringLiteral("gdl90"));
    preferences.setBool(QStringLiteral("adsb_auto_connect"), false);
    preferences.setInt(QStringLiteral("adsb_port"), freeUdpPorts(1).value(0));
    open();
    auto* connect = child<QPushButton>(QStringLiteral("key_adsb_connect"));
    EXPECT_EQ(connect->text(), QStringLiteral("Connect"));
    QTest::mouseClick(connect, Qt::LeftButton);
    EXPECT_EQ(traffic->state().connectionState, Gdl90ConnectionState::connecting);
    EXPECT_EQ(connect->text(), QStringLiteral("Connecting..."));
    EXPECT_FALSE(connect->isEnabled());
    EXPECT_TRUE(child<QLineEdit>(QStringLiteral("key_adsb_port_field"))->isReadOnly());
    EXPECT_EQ(child<QLabel>(QStringLiteral("key_adsb_status_text"))->text(), QStringLiteral("Listening for receiver…"));

    // The receiver talks: the button disconnects.
    LoopbackGdl90Sender sender;
    sender.sendFrame(0, QByteArray::fromHex("81410000000a02"), receiver.listeningPorts().value(0));
    ASSERT_TRUE(waitUntil([&] { return traffic->state().connectionState == Gdl90ConnectionState::connected; }, 5'000));
    EXPECT_EQ(connect->text(), QStringLiteral("Disconnect"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("key_adsb_status_text"))->text(), QStringLiteral("Receiving from 127.0.0.1"));
    EXPECT_EQ(child<QLabel>(QStringLiteral("key_adsb_status_gps"))->text(), QStringLiteral("Valid"));
    QTest::mouseClick(connect, Qt::LeftButton);
    EXPECT_EQ(traffic->state().connectionState, Gdl90ConnectionState::disconnected);
}

// Leaving the receiver while it is the active source stops it and clears the radar picture.
TEST_F(AdsbSettingsScreenTest, SwitchingToInternetStopsTheReceiverAndClearsItsRadar)
{
    preferences.setString(QStringLiteral("traffic_source"), QStringLiteral("gdl90"));
    preferences.setInt(QStringLiteral("adsb_port"), freeUdpPorts(1).value(0));
    open();
    EXPECT_EQ(traffic->state().activeSource, TrafficSource::gdl90);
    const int revision = radar->state().revision;
    FisbNexradFrame frame;
    frame.blocks = {*FisbNexradDecoder::buildBlock(1000, false, 0, false)};
    Q_EMIT receiver.fisBService().nexradStream(frame);
    QTest::mouseClick(child<QRadioButton>(QStringLiteral("key_adsb_source_opensky")), Qt::LeftButton);
    EXPECT_FALSE(traffic->state().activeSource);
    EXPECT_GT(radar->state().revision, revision);
    EXPECT_FALSE(radar->state().hasBlocks());
    EXPECT_EQ(preferences.getString(QStringLiteral("traffic_source")), QStringLiteral("opensky"));
    EXPECT_EQ(preferences.getString(QStringLiteral("weather_source")), QStringLiteral("both"));
    // No GPS was chosen, so none is stored.
    EXPECT_FALSE(preferences.getString(QStringLiteral("gps_source")).has_value());
    EXPECT_EQ(preferences.getBool(QStringLiteral("adsb_auto_connect")), true);
}

// Until the pilot chooses a GPS the page stores none, the receiver stands in for a device
// without a position, and the rows show that; the pilot's choice is stored and followed.
TEST_F(AdsbSettingsScreenTest, UntilThePilotChoosesAGpsNoneIsStoredAndTheRowsShowTheOneInUse)
{
    preferences.setString(QStringLiteral("traffic_source"), QStringLiteral("gdl90"));
    preferences.setBool(QStringLiteral("adsb_auto_connect"), false);
    open();
    Q_EMIT receiver.ownshipReceived(OwnshipPosition{{37.8, -122.3}, 4'500, 110, 275, 0, true, 8, 9, clock.now()});
    ASSERT_TRUE(waitUntil([&] { return location->state().activeSource == GpsSource::gdl90Ownship; }, 5'000));
    EXPECT_TRUE(child<QRadioButton>(QStringLiteral("key_adsb_gps_gdl90"))->isChecked());
    EXPECT_FALSE(child<QRadioButton>(QStringLiteral("key_adsb_gps_device"))->isChecked());
    // Another setting is saved; the GPS is still nobody's choice.
    child<QAbstractButton>(QStringLiteral("key_adsb_auto_connect"))->click();
    EXPECT_EQ(preferences.getBool(QStringLiteral("adsb_auto_connect")), true);
    EXPECT_FALSE(preferences.getString(QStringLiteral("gps_source")).has_value());

    QTest::mouseClick(child<QRadioButton>(QStringLiteral("key_adsb_gps_device")), Qt::LeftButton);
    EXPECT_EQ(preferences.getString(QStringLiteral("gps_source")), QStringLiteral("device"));
    EXPECT_EQ(location->state().activeSource, GpsSource::device);
    EXPECT_TRUE(child<QRadioButton>(QStringLiteral("key_adsb_gps_device"))->isChecked());
    // Chosen, it is sent again when the page opens.
    screen.reset();
    open();
    EXPECT_TRUE(child<QRadioButton>(QStringLiteral("key_adsb_gps_device"))->isChecked());
    EXPECT_EQ(location->state().activeSource, GpsSource::device);
}

} // namespace qm

namespace qm {

// Opening the advanced part in a narrow, short window grows the page (it scrolls) rather than
// squeezing the status box and the port field into each other.
TEST_F(AdsbSettingsScreenTest, OpeningAdvancedInANarrowWindowSqueezesNothing)
{
    preferences.setString(QStringLiteral("traffic_source"), QStringLiteral("gdl90"));
    preferences.setBool(QStringLiteral("adsb_auto_connect"), false);
    open();
    screen->resize(400, 800);
    QCoreApplication::processEvents();
    auto* advanced = child<QToolButton>(QStringLiteral("key_adsb_advanced"));
    ASSERT_NE(advanced, nullptr);
    if (!advanced->isChecked()) {
        advanced->click();
    }
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    auto* port = child<QLineEdit>(QStringLiteral("key_adsb_port_field"));
    ASSERT_TRUE(port->isVisibleTo(screen.get()));
    EXPECT_GE(port->height(), port->minimumSizeHint().height());
    auto* status = child<QFrame>(QStringLiteral("adsb_status_box"));
    EXPECT_GE(status->height(), status->minimumSizeHint().height());
    auto* connect = child<QPushButton>(QStringLiteral("key_adsb_connect"));
    EXPECT_GE(connect->height(), connect->minimumSizeHint().height());
    EXPECT_FALSE(status->geometry().intersects(connect->geometry()));
}

} // namespace qm
