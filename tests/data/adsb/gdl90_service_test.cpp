/*
 * Runs the receiver service against real UDP sockets on the loopback addresses, while its watchdog
 * and announcement timers follow a clock that the tests advance by hand. The usual path is to
 * connect, send frames, wait until the service has counted the datagrams, and then compare its
 * state with what its signals delivered. The wait cannot be left out, because datagrams arrive
 * through the event loop and not during the send. Announcements go to a recorder, so their targets
 * and contents can be compared exactly.
 */
#include "data/adsb/gdl90_service.h"
#include "gdl90_test_reports.h"
#include "support/log_capture.h"
#include "support/receiver_fixture.h"
#include "support/run_task.h"

#include <QTest>

#include <gtest/gtest.h>

namespace qm {

using namespace test;

namespace {

// Given without the message id, which the framer takes as a separate argument. The first test
// relies on it decoding as a heartbeat with valid GPS.
const QByteArray kHeartbeatPayload = QByteArray::fromHex("81410000000a02");

// Only the address differs from the default report, so a test can tell by it which datagram came
// through.
QByteArray trafficFrame(std::uint32_t address)
{
    RawReport report;
    report.address = address;
    return Gdl90Framer::frame(20, report.payload());
}

// The order of the members matters: the options are built from the recorder, and the service from
// the clock and the options, so each must be declared after what it uses. The signals are
// connected in the constructor, before a test can connect the receiver, so even the first state
// change is recorded.
class Gdl90ServiceTest : public ::testing::Test {
protected:
    Gdl90ServiceTest()
    {
        QObject::connect(&service, &Gdl90Service::trafficStream, [this](const Traffic& t) { traffic.push_back(t); });
        QObject::connect(&service, &Gdl90Service::heartbeatStream, [this](const Gdl90Heartbeat& h) { heartbeats.push_back(h); });
        QObject::connect(&service, &Gdl90Service::ownshipReceived, [this](const OwnshipPosition& p) { ownship.push_back(p); });
        QObject::connect(&service, &Gdl90Service::connectionStateStream, [this](Gdl90ConnectionState s) { states.push_back(s); });
    }

    // Gives 0 while nothing is listening, so ask for it only after a successful connect.
    quint16 mainPort() const { return service.listeningPorts().value(0); }
    // Waits until the service has seen n datagrams (taken or dropped as foreign).
    bool waitForDatagrams(quint64 n)
    {
        // n is a running total and not the number still to come: after a wait for 1, two more
        // datagrams need a wait for 3. The limit of 5 seconds is real time, unaffected by the
        // manual clock.
        return waitUntil([&] { return service.datagramsReceived() + service.foreignDatagramsDropped() >= n; }, 5'000);
    }

    ManualClock clock;
    AnnouncementRecorder recorder;
    Gdl90ServiceOptions options = localReceiverOptions(recorder, {QHostAddress(QStringLiteral("192.168.1.1")), QHostAddress(QStringLiteral("10.0.0.7"))});
    Gdl90Service service{clock, options};
    LoopbackGdl90Sender sender;
    std::vector<Traffic> traffic;
    std::vector<Gdl90Heartbeat> heartbeats;
    std::vector<OwnshipPosition> ownship;
    std::vector<Gdl90ConnectionState> states;
};

} // namespace

TEST_F(Gdl90ServiceTest, FramesReachTheirSignalsAndBadCheckSequencesNothing)
{
    ASSERT_TRUE(service.connectReceiver());
    EXPECT_EQ(service.connectionState(), Gdl90ConnectionState::connecting);

    // A frame whose check sequence was damaged on the way: counted, nothing else.
    QByteArray damaged = trafficFrame(0xA1B2C3);
    // Index 5 is the last address byte, after the flag, the id, one status byte, 0xA1 and 0xB2. It
    // changes from 0xC3 to 0xC2, which is neither a flag nor an escape, so the frame keeps its
    // borders and only the check fails.
    damaged[5] = static_cast<char>(damaged[5] ^ 0x01);
    sender.send(damaged, mainPort());
    ASSERT_TRUE(waitForDatagrams(1));
    EXPECT_EQ(service.undecodableDatagrams(), 1u);
    EXPECT_TRUE(traffic.empty());
    // Bytes alone do not make a connection; it takes a frame that passes its check.
    EXPECT_EQ(service.connectionState(), Gdl90ConnectionState::connecting);

    // Heartbeat, ownship and traffic in one datagram; more traffic in a second.
    RawReport own;
    own.address = 0xABCDEF;
    QByteArray first = Gdl90Framer::frame(0, kHeartbeatPayload);
    Gdl90Framer::appendFrame(first, 10, own.payload());
    Gdl90Framer::appendFrame(first, 20, RawReport{.address = 0x123456}.payload());
    sender.send(first, mainPort());
    sender.send(trafficFrame(0x654321), mainPort());
    // Three in all: the damaged datagram, the one with three frames and the single traffic report.
    ASSERT_TRUE(waitForDatagrams(3));
    ASSERT_EQ(heartbeats.size(), 1u);
    EXPECT_TRUE(heartbeats[0].gpsValid);
    ASSERT_EQ(ownship.size(), 1u);
    EXPECT_EQ(service.ownshipAddress(), QStringLiteral("ABCDEF"));
    ASSERT_EQ(traffic.size(), 2u);
    EXPECT_EQ(traffic[0].icaoAddress, QStringLiteral("123456"));
    EXPECT_EQ(traffic[1].icaoAddress, QStringLiteral("654321"));
    EXPECT_EQ(service.connectionState(), Gdl90ConnectionState::connected);
    EXPECT_EQ(service.lastSourceAddress(), QStringLiteral("127.0.0.1"));
    // The exact list also shows that the damaged frame and the repeated good ones caused no
    // further state signals.
    EXPECT_EQ(states, (std::vector<Gdl90ConnectionState>{Gdl90ConnectionState::connecting, Gdl90ConnectionState::connected}));
}

// A target heard by its altitude alone comes as a well-formed report with no position (latitude
// and longitude zero, NIC 0): not drawn, but neither is its datagram undecodable, and its sender
// is the receiver.
TEST_F(Gdl90ServiceTest, AReportWithoutAPositionIsNotUndecodable)
{
    ASSERT_TRUE(service.connectReceiver());
    RawReport positionless;
    positionless.address = 0xA00FF1;
    positionless.latitude = 0;
    positionless.longitude = 0;
    // Zero coordinates alone are a real place; it is the NIC of 0 beside them that marks the
    // position as missing.
    positionless.nic = 0;
    positionless.nacp = 0;
    sender.sendFrame(20, positionless.payload(), mainPort());
    ASSERT_TRUE(waitForDatagrams(1));
    EXPECT_EQ(service.undecodableDatagrams(), 0u);
    EXPECT_TRUE(traffic.empty());
    EXPECT_EQ(service.lockedSender(), QStringLiteral("127.0.0.1"));
}

// The receiver also hears the own transponder: a traffic report with the ownship's address is
// the own aircraft and never goes out as traffic.
TEST_F(Gdl90ServiceTest, OwnAircraftIsNeverTraffic)
{
    ASSERT_TRUE(service.connectReceiver());
    RawReport own;
    own.address = 0xABCDEF;
    // Has to go first: the service learns its own address from this report and can recognise the
    // echo only afterwards.
    sender.sendFrame(10, own.payload(), mainPort());
    sender.send(trafficFrame(0xABCDEF), mainPort());
    // A second target shows that only the echo is held back and not traffic as a whole.
    sender.send(trafficFrame(0x111111), mainPort());
    ASSERT_TRUE(waitForDatagrams(3));
    ASSERT_EQ(traffic.size(), 1u);
    EXPECT_EQ(traffic[0].icaoAddress, QStringLiteral("111111"));
    EXPECT_EQ(service.ownshipEchoesDropped(), 1u);
}

// Once a sender's frames have passed their check, another host on the network is not heard
// until that sender falls silent or the pilot connects again.
TEST_F(Gdl90ServiceTest, OnlyTheFirstCheckedSenderIsHeard)
{
    LoopbackGdl90Sender other(QHostAddress(QStringLiteral("127.0.0.2")));
    ASSERT_TRUE(other.isBound());
    ASSERT_TRUE(service.connectReceiver());
    sender.sendFrame(0, kHeartbeatPayload, mainPort());
    // The lock must be in place before the other host sends, or that host could be the first one
    // heard.
    ASSERT_TRUE(waitForDatagrams(1));
    EXPECT_EQ(service.lockedSender(), QStringLiteral("127.0.0.1"));

    other.send(trafficFrame(0x222222), mainPort());
    // Sent to the second port to show that the lock covers all sockets and not just the one where
    // the first sender was heard.
    other.send(trafficFrame(0x333333), options.standardPorts[1]);
    ASSERT_TRUE(waitForDatagrams(3));
    EXPECT_EQ(service.foreignDatagramsDropped(), 2u);
    EXPECT_TRUE(traffic.empty());
    EXPECT_EQ(service.lastSourceAddress(), QStringLiteral("127.0.0.1"));

    // The first sender goes quiet for the watchdog's 10 s: whoever checks out next is taken.
    clock.advance(Gdl90Service::kWatchdogMs);
    EXPECT_FALSE(service.lockedSender());
    // The port is asked for again because the expired watchdog has also made the service
    // reconnect.
    other.send(trafficFrame(0x444444), service.listeningPorts().value(0));
    ASSERT_TRUE(waitForDatagrams(4));
    ASSERT_EQ(traffic.size(), 1u);
    EXPECT_EQ(traffic[0].icaoAddress, QStringLiteral("444444"));
    EXPECT_EQ(service.lockedSender(), QStringLiteral("127.0.0.2"));

    // A new connect forgets the sender.
    ASSERT_TRUE(service.connectReceiver());
    EXPECT_FALSE(service.lockedSender());
}

// Each socket reassembles on its own: a frame begun on one port is not finished by bytes that
// arrive on another.
TEST_F(Gdl90ServiceTest, BytesOfTwoSocketsNeverJoinIntoOneFrame)
{
    ASSERT_TRUE(service.connectReceiver());
    const QList<quint16> ports = service.listeningPorts();
    // Without a chosen port the service listens on both standard ports, which gives the two
    // sockets needed here.
    ASSERT_EQ(ports.size(), 2);
    const QByteArray frame = trafficFrame(0x555555);
    // Byte 15 lies inside the frame, so the first part has no closing flag and the second no
    // opening one.
    sender.send(frame.left(15), ports[0]);
    sender.send(frame.mid(15), ports[1]);
    ASSERT_TRUE(waitForDatagrams(2));
    EXPECT_TRUE(traffic.empty());
    // On one socket a frame split over two datagrams is joined.
    sender.send(frame.left(15), ports[1]);
    sender.send(frame.mid(15), ports[1]);
    ASSERT_TRUE(waitForDatagrams(4));
    // One and not two: the part left waiting on the first port is still unfinished and must not be
    // completed from here.
    ASSERT_EQ(traffic.size(), 1u);
}

TEST_F(Gdl90ServiceTest, ListensOnTheChosenPortAndTheOtherStandardOnes)
{
    const quint16 standard = options.standardPorts[0];    // plays 4000
    const quint16 alternate = options.standardPorts[1];   // plays 49002
    const quint16 other = freeUdpPorts(1).value(0);       // plays 5000
    // The chosen port comes first, followed by the standard ports in their own order. A chosen
    // port that is itself standard moves to the front and is not listed twice.
    const struct {
        std::optional<int> port;
        QList<quint16> listening;
    } cases[] = {
        {std::nullopt, {standard, alternate}},
        {alternate, {alternate, standard}},
        {other, {other, standard, alternate}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(service.connectReceiver(c.port));
        EXPECT_EQ(service.listeningPorts(), c.listening);
        // Each of them hears.
        for (quint16 port : c.listening) {
            // Read afresh for each port so that the wait is for exactly one more datagram,
            // whatever came before.
            const quint64 before = service.datagramsReceived();
            sender.sendFrame(0, kHeartbeatPayload, port);
            ASSERT_TRUE(waitForDatagrams(before + 1));
        }
        // Frees the ports, which the next case has to bind again.
        service.disconnectReceiver();
        EXPECT_TRUE(service.listeningPorts().isEmpty());
    }
}

TEST_F(Gdl90ServiceTest, APortHeldByAnotherProgramIsReported)
{
    QUdpSocket holder;
    // Refuses to share the port for as long as holder lives. Only the first of the two standard
    // ports is taken, yet the connect has to fail as a whole.
    ASSERT_TRUE(holder.bind(QHostAddress(QHostAddress::LocalHost), options.standardPorts[0], QAbstractSocket::DontShareAddress));
    EXPECT_FALSE(service.connectReceiver());
    EXPECT_EQ(service.connectionState(), Gdl90ConnectionState::error);
    EXPECT_EQ(service.lastError(),
              QStringLiteral("Port %1 is already in use. Close other aviation apps and retry.").arg(options.standardPorts[0]));
    // A port no socket can have.
    EXPECT_FALSE(service.connectReceiver(70000));
    // Port numbers end at 65535. Only the start of the message is compared, since the reason after
    // it is not fixed by this test.
    EXPECT_TRUE(service.lastError()->startsWith(QStringLiteral("Could not listen on port 70000: ")));
}

TEST_F(Gdl90ServiceTest, AnnouncesOnEveryLocalNetworkAtConnectAndEveryFiveSeconds)
{
    // A local address ending in .1 gives no route. The other gives one from itself to host .1 and
    // to broadcast address .255, both formed from its own first three numbers.
    EXPECT_EQ(Gdl90Service::routesFor({QHostAddress(QStringLiteral("192.168.1.1")), QHostAddress(QStringLiteral("10.0.0.7"))}),
              (std::vector<AnnounceRoute>{{QHostAddress(QStringLiteral("10.0.0.7")), QHostAddress(QStringLiteral("10.0.0.1")),
                                           QHostAddress(QStringLiteral("10.0.0.255"))}}));
    // Two addresses on the same network share one route, so the network is not announced to twice.
    EXPECT_EQ(Gdl90Service::routesFor({QHostAddress(QStringLiteral("10.0.0.7")), QHostAddress(QStringLiteral("10.0.0.8"))}).size(), 1u);
    EXPECT_TRUE(Gdl90Service::routesFor({QHostAddress(QStringLiteral("fe80::1"))}).empty());

    ASSERT_TRUE(service.connectReceiver());
    const quint16 port = mainPort();
    // Checks one round of three datagrams, starting at index from. The size must match exactly, so
    // an extra announcement fails too, and it is asserted before the loop so that no missing entry
    // is read.
    const auto expectRound = [&](std::size_t from) {
        ASSERT_EQ(recorder.sent.size(), from + 3);
        const QStringList targets = {QStringLiteral("255.255.255.255"), QStringLiteral("10.0.0.255"), QStringLiteral("10.0.0.1")};
        for (int i = 0; i < 3; ++i) {
            const auto& sent = recorder.sent[from + static_cast<std::size_t>(i)];
            EXPECT_EQ(sent.to.toString(), targets[i]);
            EXPECT_EQ(sent.port, 63093);
            EXPECT_EQ(sent.datagram, QStringLiteral("{\"App\":\"Quillmarsh\",\"GDL90\":{\"port\":%1}}").arg(port).toUtf8());
        }
    };
    expectRound(0);
    // One millisecond short of the interval, so still only the first round; the next step
    // completes the 5,000.
    clock.advance(4'999);
    EXPECT_EQ(recorder.sent.size(), 3u);
    clock.advance(1);
    expectRound(3);
    clock.advance(5'000);
    expectRound(6);
    service.disconnectReceiver();
    clock.advance(20'000);
    // Three rounds of three. The 20 seconds after the disconnect would have held four more.
    EXPECT_EQ(recorder.sent.size(), 9u);
}

TEST_F(Gdl90ServiceTest, WatchdogReconnectsThenNamesWhatWentWrong)
{
    enum class Feed { nothing, notGdl90, workedThenSilent };
    const struct {
        Feed feed;
        QString error;
    } cases[] = {
        {Feed::nothing, QStringLiteral("No data received from receiver. Verify this device is on the receiver's WiFi network.")},
        {Feed::notGdl90, QStringLiteral("Receiving data on port %1 but it is not GDL90. Check the receiver is set to GDL90 output.")},
        {Feed::workedThenSilent, QStringLiteral("Receiver stopped sending. Verify it is powered and this device is still on its WiFi network.")},
    };
    // All cases run on the same service, so each connect must also recover from the error state of
    // the case before and start counting its attempts from zero.
    for (const auto& c : cases) {
        LogCapture log;
        ASSERT_TRUE(service.connectReceiver());
        // Remembered now because the list of ports is empty by the time the error text is
        // compared.
        const quint16 port = mainPort();
        if (c.feed == Feed::notGdl90) {
            for (int i = 0; i < 4; ++i) {
                sender.send(QByteArray("$GPRMC,hello"), port);
            }
            ASSERT_TRUE(waitForDatagrams(4));
            // Four datagrams but three lines: the message stops after the third, so a receiver in
            // the wrong mode does not fill the log.
            EXPECT_EQ(log.count(QStringLiteral("GDL90: No messages decoded from 12 bytes (first bytes: 0x24 0x47 0x50 0x52 0x4d 0x43)")), 3);
        } else if (c.feed == Feed::workedThenSilent) {
            sender.sendFrame(0, kHeartbeatPayload, port);
            ASSERT_TRUE(waitForDatagrams(1));
            EXPECT_EQ(service.connectionState(), Gdl90ConnectionState::connected);
        }
        // Each of the first three silent periods leads to a new attempt; only the fourth, 40
        // seconds after the connect, ends in the error. What was heard before the silence has to
        // be remembered across these attempts, since it decides the text.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            clock.advance(Gdl90Service::kWatchdogMs);
            EXPECT_EQ(service.reconnectAttempts(), attempt);
            EXPECT_NE(service.connectionState(), Gdl90ConnectionState::error);
        }
        clock.advance(Gdl90Service::kWatchdogMs);
        EXPECT_EQ(service.connectionState(), Gdl90ConnectionState::error);
        // The port is filled in only where the text has a place for it, as arg() on a text without
        // a marker prints a warning.
        EXPECT_EQ(service.lastError(), c.error.contains(QStringLiteral("%1")) ? c.error.arg(port) : c.error);
        EXPECT_TRUE(service.listeningPorts().isEmpty());
    }
}

TEST_F(Gdl90ServiceTest, AfterDisposeNobodyHearsAnything)
{
    ASSERT_TRUE(service.connectReceiver());
    // Read before the dispose, so that the datagrams below go to a port that really was listening.
    const quint16 port = mainPort();
    int fisb = 0;
    QObject::connect(&service, &Gdl90Service::metarStream, [&fisb] { ++fisb; });
    service.dispose();
    EXPECT_TRUE(service.isDisposed());
    // Drops the states recorded while connecting and disposing; only what comes later counts.
    states.clear();
    sender.sendFrame(0, kHeartbeatPayload, port);
    sender.send(trafficFrame(0x777777), port);
    // Nothing is expected to arrive, so there is no count to wait for. The event loop runs for a
    // fixed 50 ms of real time, in which a socket still open would have delivered.
    QTest::qWait(50);
    EXPECT_TRUE(heartbeats.empty());
    EXPECT_TRUE(traffic.empty());
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(fisb, 0);
    EXPECT_EQ(service.connectionState(), Gdl90ConnectionState::disconnected);
}

} // namespace qm
