// The application's own receiver service, listening on 127.0.0.1, against the simulator's
// stream: each side wrote its half of GDL 90, so agreement here checks one against the other.
#include "receiver_simulator.h"
#include "flight/route_resolver.h"
#include "scenario/scenario_stations.h"

#include "data/adsb/gdl90_service.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <map>

using namespace qm;
using namespace qm::receiver;

namespace {

template <typename Done>
bool runUntil(Done done, int limitMs)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs) {
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Heard {
    std::map<QString, Traffic> traffic;
    int echoesAfterOwnshipKnown = 0;
    std::vector<OwnshipPosition> ownship;
    int heartbeats = 0;
};

struct Rig {
    Rig(ReceiverSimulator::Options options = {})
        : service(Clock::system(), Gdl90ServiceOptions::machineLocal())
    {
        QObject::connect(&service, &Gdl90Service::trafficStream, [this](const Traffic& t) {
            heard.traffic[t.icaoAddress.toUpper()] = t;
            if (service.ownshipAddress() && t.icaoAddress.compare(*service.ownshipAddress(), Qt::CaseInsensitive) == 0)
                ++heard.echoesAfterOwnshipKnown;
        });
        QObject::connect(&service, &OwnshipSource::ownshipReceived, [this](const OwnshipPosition& p) { heard.ownship.push_back(p); });
        QObject::connect(&service, &Gdl90Service::heartbeatStream, [this](const Gdl90Heartbeat&) { ++heard.heartbeats; });
        EXPECT_TRUE(service.connectReceiver());
        options.port = service.listeningPorts().value(0);
        options.announcementPort = 0;
        simulator = std::make_unique<ReceiverSimulator>(RouteResolver::resolve(QString::fromLatin1(RouteResolver::kDefaultRoute), {}),
                                                        OwnAircraft::Options{}, options);
        EXPECT_TRUE(simulator->start()) << simulator->error().toStdString();
    }
    ~Rig() { service.dispose(); }

    Gdl90Service service;
    std::unique_ptr<ReceiverSimulator> simulator;
    Heard heard;
};

} // namespace

TEST(AppReceiverDecodesStreamTest, TrafficAndOwnshipArriveWithEveryFieldAndTheOwnEchoIsDropped)
{
    ReceiverSimulator::Options options;
    options.ownshipHz = 5;
    options.timeFactor = 10; // airborne sooner
    Rig rig(options);
    ASSERT_TRUE(runUntil([&] { return rig.heard.heartbeats >= 2 && rig.heard.ownship.size() >= 8 && rig.heard.traffic.size() >= 4; }, 20'000));

    // The only datagrams the app can't use are the target without a position, once a second:
    // no check sequence fails.
    EXPECT_GE(rig.heard.heartbeats, 2);
    EXPECT_LE(rig.service.undecodableDatagrams(), quint64(rig.heard.heartbeats + 1));
    EXPECT_EQ(rig.heard.traffic.count(QStringLiteral("A00FF1")), 0u);
    ASSERT_GE(rig.heard.ownship.size(), 8u);
    EXPECT_EQ(rig.service.ownshipAddress().value_or(QString()).toUpper(), QStringLiteral("A1B2C3"));
    EXPECT_GT(rig.service.ownshipEchoesDropped(), 0u);
    EXPECT_EQ(rig.heard.echoesAfterOwnshipKnown, 0);

    // Compare what the app decoded with what the simulator sent at the same moment.
    const OwnAircraft::State own = rig.simulator->ownAircraft().state();
    const OwnshipPosition& last = rig.heard.ownship.back();
    EXPECT_NEAR(last.position.latitude, own.position.latitude, 0.01);
    EXPECT_NEAR(last.position.longitude, own.position.longitude, 0.01);
    EXPECT_TRUE(last.isValid);

    const auto find = [&](const char* address) -> const Traffic* {
        const auto it = rig.heard.traffic.find(QString::fromLatin1(address));
        return it == rig.heard.traffic.end() ? nullptr : &it->second;
    };
    // The transit down the Bay crosses the route's first leg at 5,500 ft.
    const Traffic* crossing = find("A7E1D2");
    ASSERT_NE(crossing, nullptr);
    EXPECT_EQ(crossing->callsign.value_or(QString()), QStringLiteral("N411QM"));
    EXPECT_DOUBLE_EQ(crossing->altitude, 5500);
    EXPECT_DOUBLE_EQ(crossing->groundSpeed, 160);
    EXPECT_FALSE(crossing->onGround);
    EXPECT_EQ(crossing->nic, 8);
    EXPECT_EQ(crossing->nacp, 9);
    // Both aircraft in Palo Alto's pattern and the converging one.
    for (const char* address : {"A0C3F1", "A4C501", "AB1234"})
        EXPECT_NE(find(address), nullptr) << address;
    const Traffic* converging = find("AB1234");
    ASSERT_NE(converging, nullptr);
    EXPECT_EQ(converging->callsign.value_or(QString()), QStringLiteral("N88QM"));
}

TEST(AppReceiverDecodesStreamTest, FaultsOnDemandAreSeenAsSuchByTheApp)
{
    Rig rig;
    ASSERT_TRUE(runUntil([&] { return rig.heard.ownship.size() >= 2; }, 20'000));
    const std::size_t before = rig.heard.ownship.size();
    ASSERT_GT(before, 0u);
    const quint64 undecodable = rig.service.undecodableDatagrams();

    // Frames with a wrong check sequence are never taken as reports.
    EXPECT_EQ(rig.simulator->command(QStringLiteral("bad-crc on")), QStringLiteral("ok bad-crc on"));
    runFor(1200);
    // Every datagram of a second (heartbeat, ownship, six targets) now fails its check.
    EXPECT_GE(rig.service.undecodableDatagrams(), undecodable + 6);
    EXPECT_LE(rig.heard.ownship.size(), before + 1); // one in flight at the switch at most
    EXPECT_EQ(rig.simulator->command(QStringLiteral("bad-crc off")), QStringLiteral("ok bad-crc off"));

    // Silence: nothing is sent at all.
    EXPECT_EQ(rig.simulator->command(QStringLiteral("silence on")), QStringLiteral("ok silence on"));
    const quint64 sent = rig.simulator->datagramsSent();
    runFor(700);
    EXPECT_EQ(rig.simulator->datagramsSent(), sent);
    EXPECT_TRUE(rig.simulator->command(QStringLiteral("silence maybe")).startsWith(QStringLiteral("error:")));
    EXPECT_TRUE(rig.simulator->command(QStringLiteral("fly-to-the-moon")).startsWith(QStringLiteral("error:")));
}

TEST(AppReceiverDecodesStreamTest, AnAnnouncementFromThisMachineRedirectsTheStreamToItsPort)
{
    QUdpSocket probe;
    ASSERT_TRUE(probe.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const quint16 appPort = probe.localPort();
    // A free port for the simulator to hear announcements on.
    QUdpSocket finder;
    ASSERT_TRUE(finder.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const quint16 announcementPort = finder.localPort();
    finder.close();
    ReceiverSimulator::Options o;
    o.port = 9;
    o.announcementPort = announcementPort;
    ReceiverSimulator listening(RouteResolver::resolve(QString::fromLatin1(RouteResolver::kDefaultRoute), {}), {}, o);
    ASSERT_TRUE(listening.start()) << listening.error().toStdString();
    QUdpSocket app;
    app.writeDatagram(Gdl90Service::announcementDatagram(appPort), QHostAddress(QHostAddress::LocalHost), announcementPort);
    QElapsedTimer t;
    t.start();
    while (!probe.hasPendingDatagrams() && t.elapsed() < 3000)
        runFor(50);
    EXPECT_EQ(listening.destinationPort(), appPort);
    EXPECT_TRUE(probe.hasPendingDatagrams());
}

TEST(AppReceiverDecodesStreamTest, FisbUplinksReachTheAppsWeatherAndRadarWithNoCheckFailure)
{
    static const qm::services::WeatherScenario weather([] {
        qm::services::WeatherScenario::Options o;
        o.start = QDateTime::currentDateTimeUtc();
        o.stations = qm::services::ScenarioStations::builtIn();
        return o;
    }());
    ReceiverSimulator::Options options;
    options.weather = &weather;
    Rig rig(options);
    std::map<QString, QString> metars;
    int radarFrames = 0;
    QObject::connect(&rig.service, &Gdl90Service::metarStream, [&](const FisBMetar& m) { metars[m.stationId] = m.rawText; });
    QObject::connect(&rig.service.fisBService(), &FisBService::nexradStream, [&](const FisbNexradFrame&) { ++radarFrames; });
    const QDateTime started = rig.simulator->simulatedUtc();
    ASSERT_TRUE(runUntil([&] { return metars.size() == weather.stations().size() && radarFrames > 0; }, 20'000))
        << metars.size() << " METARs, " << radarFrames << " radar frames";

    // Only the target without a position is refused, once a second: every uplink passed its check.
    EXPECT_LE(rig.service.undecodableDatagrams(), quint64(rig.heard.heartbeats + 1));
    for (const qm::services::ScenarioStation& station : weather.stations()) {
        const QString& heard = metars[station.id];
        EXPECT_TRUE(heard == weather.metar(station, started).rawText || heard == weather.metar(station, rig.simulator->simulatedUtc()).rawText)
            << heard.toStdString();
    }
}
