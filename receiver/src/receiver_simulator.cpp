#include "receiver_simulator.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QUdpSocket>

#include <algorithm>
#include <cmath>

namespace qm::receiver {
namespace {

// The announcement a display sends is a small JSON object; anything larger is not one.
constexpr qint64 kMaxAnnouncementBytes = 1024;
constexpr qint64 kMaxControlLineBytes = 256;

std::optional<bool> onOff(const QString& word)
{
    if (word == QLatin1String("on"))
        return true;
    if (word == QLatin1String("off"))
        return false;
    return std::nullopt;
}

} // namespace

ReceiverSimulator::ReceiverSimulator(std::vector<RoutePoint> route, OwnAircraft::Options aircraft, Options options, QObject* parent)
    : QObject(parent)
    , m_aircraft(route, aircraft)
    , m_options(options)
{
    m_options.timeFactor = std::clamp(m_options.timeFactor, 1.0, 10.0);
    m_options.ownshipHz = std::clamp(m_options.ownshipHz, 1.0, 5.0);
    m_destinationPort = m_options.port;
    m_startUtc = (m_options.startTime ? *m_options.startTime : QDateTime::currentDateTimeUtc()).toUTC();
    m_paused = false;
    if (!m_options.startPaused)
        m_aircraft.start();
    if (m_options.weather) {
        // A ground station at the departure field, in range all the flight.
        m_fisb = std::make_unique<FisbBroadcast>(*m_options.weather, UplinkWriter::Station{route.front().position, 7, 3});
    }
    connect(&m_timer, &QTimer::timeout, this, &ReceiverSimulator::tick);
}

ReceiverSimulator::~ReceiverSimulator() = default;

bool ReceiverSimulator::start()
{
    m_socket = std::make_unique<QUdpSocket>();
    if (!m_socket->bind(QHostAddress(QHostAddress::LocalHost), 0)) {
        m_error = QStringLiteral("Can't open the sending socket: %1").arg(m_socket->errorString());
        return false;
    }
    if (m_options.announcementPort != 0) {
        m_announcements = std::make_unique<QUdpSocket>();
        if (!m_announcements->bind(QHostAddress(QHostAddress::LocalHost), m_options.announcementPort,
                                   QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
            m_error = QStringLiteral("Can't listen for announcements on 127.0.0.1:%1: %2")
                          .arg(m_options.announcementPort).arg(m_announcements->errorString());
            return false;
        }
        connect(m_announcements.get(), &QUdpSocket::readyRead, this, &ReceiverSimulator::readAnnouncements);
    }
    if (m_options.controlPort != 0) {
        m_control = std::make_unique<QTcpServer>();
        if (!m_control->listen(QHostAddress(QHostAddress::LocalHost), m_options.controlPort == 1 ? 0 : m_options.controlPort)) {
            m_error = QStringLiteral("Can't open the control port 127.0.0.1:%1: %2").arg(m_options.controlPort).arg(m_control->errorString());
            return false;
        }
        connect(m_control.get(), &QTcpServer::newConnection, this, &ReceiverSimulator::acceptControl);
    }
    m_realClock.start();
    m_lastRealMs = 0;
    m_timer.start(int(std::lround(1000.0 / m_options.ownshipHz)));
    tick();
    return true;
}

quint16 ReceiverSimulator::controlPort() const
{
    return m_control ? m_control->serverPort() : 0;
}

quint16 ReceiverSimulator::announcementPort() const
{
    return m_announcements ? m_announcements->localPort() : 0;
}

QDateTime ReceiverSimulator::simulatedUtc() const
{
    return m_startUtc.addMSecs(qint64(std::llround(m_simulatedSeconds * 1000.0)));
}

QByteArray ReceiverSimulator::framed(std::uint8_t id, const QByteArray& payload) const
{
    return Gdl90Encoder::frame(id, payload, m_faults);
}

void ReceiverSimulator::send(const QByteArray& datagram)
{
    if (m_silent || !m_socket)
        return;
    if (m_garbage) {
        // What a GPS puck on the wrong port would send.
        m_socket->writeDatagram(QByteArrayLiteral("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n"),
                                m_destination, m_destinationPort);
    } else {
        m_socket->writeDatagram(datagram, m_destination, m_destinationPort);
    }
    ++m_sent;
}

void ReceiverSimulator::tick()
{
    const qint64 nowMs = m_realClock.elapsed();
    const double realSeconds = double(nowMs - m_lastRealMs) / 1000.0;
    m_lastRealMs = nowMs;
    tickAfter(realSeconds);
}

void ReceiverSimulator::tickAfter(double realSeconds)
{
    if (!m_paused) {
        const double simulated = realSeconds * m_options.timeFactor;
        m_aircraft.advance(simulated);
        m_simulatedSeconds += simulated;
    }
    const OwnAircraft::State& own = m_aircraft.state();
    if (own.phase != m_lastPhase) {
        m_lastPhase = own.phase;
        Q_EMIT phaseChanged(OwnAircraft::phaseName(own.phase));
    }

    // The ownship report goes first, so a display knows the own address before any traffic
    // report echoes it.
    sendOwnship();
    if (m_ticks % std::max(1, int(std::lround(m_options.ownshipHz))) == 0)
        sendSecondly();
    ++m_ticks;
}

void ReceiverSimulator::sendOwnship()
{
    if (m_ownshipStopped)
        return;
    const OwnAircraft::State& own = m_aircraft.state();
    QByteArray datagram = framed(Gdl90Encoder::kOwnship, Gdl90Encoder::positionReport(ReceivedTraffic::ownReport(own)));
    datagram += framed(Gdl90Encoder::kOwnshipGeometricAltitude, Gdl90Encoder::geometricAltitude(own.altitudeFt, 10.0));
    send(datagram);
}

void ReceiverSimulator::sendSecondly()
{
    const OwnAircraft::State& own = m_aircraft.state();
    const std::vector<PositionReport> targets = m_traffic.at(m_simulatedSeconds, simulatedUtc(), own);
    std::vector<QByteArray> uplinks;
    if (m_fisb) {
        m_fisb->advance(simulatedUtc());
        uplinks = m_fisb->takeSecond();
    }
    HeartbeatStatus status;
    status.gpsPositionValid = !m_ownshipStopped;
    status.basicAndLongLastSecond = int(targets.size());
    status.uplinksLastSecond = int(uplinks.size());
    QByteArray datagram = framed(Gdl90Encoder::kHeartbeat, Gdl90Encoder::heartbeat(simulatedUtc(), status));
    datagram += framed(Gdl90Encoder::kIdentification,
                       Gdl90Encoder::identification(0x0051'4D52'4356ULL, QStringLiteral("QM Recv"),
                                                    QStringLiteral("Quillmarsh Sim"), true));
    send(datagram);
    for (const PositionReport& target : targets)
        send(framed(Gdl90Encoder::kTraffic, Gdl90Encoder::positionReport(target)));
    for (const QByteArray& uplink : uplinks)
        send(framed(Gdl90Encoder::kUplink, UplinkWriter::uplinkMessage(uplink)));
}

void ReceiverSimulator::readAnnouncements()
{
    while (m_announcements->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_announcements->receiveDatagram(kMaxAnnouncementBytes);
        // Only a display on this machine may redirect the stream.
        if (!datagram.senderAddress().isLoopback())
            continue;
        const QJsonObject object = QJsonDocument::fromJson(datagram.data()).object();
        const int port = object.value(QStringLiteral("GDL90")).toObject().value(QStringLiteral("port")).toInt(-1);
        if (port < 1 || port > 65535)
            continue;
        QHostAddress sender = datagram.senderAddress();
        if (sender.protocol() == QAbstractSocket::IPv6Protocol)
            sender = QHostAddress(QHostAddress::LocalHost);
        if (sender != m_destination || quint16(port) != m_destinationPort) {
            m_destination = sender;
            m_destinationPort = quint16(port);
            Q_EMIT destinationChanged(m_destination, m_destinationPort);
        }
    }
}

void ReceiverSimulator::acceptControl()
{
    while (QTcpSocket* client = m_control->nextPendingConnection()) {
        client->setParent(this);
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QTcpSocket::readyRead, this, [this, client] {
            while (client->canReadLine()) {
                const QString line = QString::fromUtf8(client->readLine(kMaxControlLineBytes)).trimmed();
                client->write((command(line) + QLatin1Char('\n')).toUtf8());
            }
            if (client->bytesAvailable() > kMaxControlLineBytes) {
                client->write("error: line too long\n");
                client->disconnectFromHost();
            }
        });
    }
}

QString ReceiverSimulator::command(const QString& line)
{
    const QStringList words = line.simplified().toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("error: empty command");
    const QString& verb = words[0];
    const QString arg = words.value(1);
    auto toggle = [&](bool& flag) {
        const auto value = onOff(arg);
        if (!value)
            return QStringLiteral("error: say %1 on or %1 off").arg(verb);
        flag = *value;
        return QStringLiteral("ok %1 %2").arg(verb, arg);
    };
    if (verb == QLatin1String("bad-crc"))
        return toggle(m_faults.badCrc);
    if (verb == QLatin1String("truncate"))
        return toggle(m_faults.truncated);
    if (verb == QLatin1String("unescaped"))
        return toggle(m_faults.unescaped);
    if (verb == QLatin1String("silence"))
        return toggle(m_silent);
    if (verb == QLatin1String("garbage"))
        return toggle(m_garbage);
    if (verb == QLatin1String("ownship")) {
        if (arg == QLatin1String("stop") || arg == QLatin1String("resume")) {
            m_ownshipStopped = arg == QLatin1String("stop");
            return QStringLiteral("ok ownship %1").arg(arg);
        }
        return QStringLiteral("error: say ownship stop or ownship resume");
    }
    if (verb == QLatin1String("start")) {
        m_paused = false;
        m_aircraft.start();
        return QStringLiteral("ok start");
    }
    if (verb == QLatin1String("pause") || verb == QLatin1String("resume")) {
        m_paused = verb == QLatin1String("pause");
        return QStringLiteral("ok %1").arg(verb);
    }
    if (verb == QLatin1String("status")) {
        const OwnAircraft::State& s = m_aircraft.state();
        return QStringLiteral("ok %1 %2 %3 %4 ft %5 kt track %6 to %7:%8")
            .arg(OwnAircraft::phaseName(s.phase))
            .arg(s.position.latitude, 0, 'f', 5)
            .arg(s.position.longitude, 0, 'f', 5)
            .arg(qRound(s.altitudeFt))
            .arg(qRound(s.groundSpeedKt))
            .arg(qRound(s.trackDeg))
            .arg(m_destination.toString())
            .arg(m_destinationPort);
    }
    if (verb == QLatin1String("help"))
        return QStringLiteral("ok commands: start, pause, resume, status, ownship stop|resume, "
                              "bad-crc|truncate|unescaped|silence|garbage on|off");
    return QStringLiteral("error: unknown command %1 (try help)").arg(verb);
}

} // namespace qm::receiver
