#include "data/adsb/gdl90_service.h"

#include "core/log/app_logger.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QSet>
#include <QUdpSocket>

#include <exception>

namespace qm {

namespace {

const QString kGdl90LogSource = QStringLiteral("GDL90");

QList<QHostAddress> machineInterfaceAddresses()
{
    QList<QHostAddress> out;
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        if (nic.flags().testFlag(QNetworkInterface::IsLoopBack)) {
            continue;
        }
        for (const QNetworkAddressEntry& entry : nic.addressEntries()) {
            out.append(entry.ip());
        }
    }
    return out;
}

qint64 writeAnnouncement(QUdpSocket& socket, const QByteArray& datagram, const QHostAddress& to, quint16 port)
{
    return socket.writeDatagram(datagram, to, port);
}

QString bindFailureText(QAbstractSocket::SocketError error, int port, const QString& message)
{
    switch (error) {
    case QAbstractSocket::AddressInUseError:
        return QStringLiteral("Port %1 is already in use. Close other aviation apps and retry.").arg(port);
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("Permission denied on port %1. Try a port above 1024.").arg(port);
    default:
        return QStringLiteral("Could not listen on port %1: %2").arg(port).arg(message);
    }
}

QString firstBytesText(const QByteArray& data)
{
    QStringList parts;
    for (qsizetype i = 0; i < std::min<qsizetype>(6, data.size()); ++i) {
        parts.append(QStringLiteral("0x%1").arg(static_cast<unsigned char>(data[i]), 2, 16, QLatin1Char('0')));
    }
    return parts.join(QLatin1Char(' '));
}

bool sameHost(const QHostAddress& a, const QHostAddress& b)
{
    return a.isEqual(b, QHostAddress::TolerantConversion);
}

} // namespace

// One listening socket with its own reassembly buffer.
struct Gdl90Service::Listener {
    Listener(const Clock& clock) : decoder(clock) {}
    QUdpSocket* socket = nullptr; // deleted later, so a handler still on the stack never sees it go
    Gdl90Decoder decoder;
    bool main = false;
    bool closed = false;
};

Gdl90Service::Gdl90Service(Clock& clock, Options options, QObject* parent)
    : OwnshipSource(parent), m_clock(clock), m_options(std::move(options)), m_fisB(std::make_unique<FisBService>(clock))
{
    if (!m_options.interfaceAddresses) {
        m_options.interfaceAddresses = machineInterfaceAddresses;
    }
    if (!m_options.sendAnnouncement) {
        m_options.sendAnnouncement = writeAnnouncement;
    }
    if (m_options.standardPorts.isEmpty()) {
        m_options.standardPorts = {kDefaultPort, kAlternatePort};
    }
    QObject::connect(m_fisB.get(), &FisBService::metarStream, this, &Gdl90Service::metarStream);
    QObject::connect(m_fisB.get(), &FisBService::tafStream, this, &Gdl90Service::tafStream);
}

Gdl90Service::~Gdl90Service()
{
    m_disposed = true;
    cancelWatchdog();
    stopAnnouncer();
    closeAllListeners();
    closeAnnouncementSockets();
}

QList<quint16> Gdl90Service::listeningPorts() const
{
    QList<quint16> ports;
    if (m_main) {
        ports.append(m_main->socket->localPort());
    }
    for (const auto& aux : m_aux) {
        ports.append(aux->socket->localPort());
    }
    return ports;
}

std::optional<QString> Gdl90Service::lockedSender() const
{
    if (!m_lockedSender) {
        return std::nullopt;
    }
    return m_lockedSender->toString();
}

QByteArray Gdl90Service::announcementDatagram(quint16 port)
{
    QJsonObject gdl90;
    gdl90.insert(QStringLiteral("port"), port);
    QJsonObject root;
    root.insert(QStringLiteral("App"), QStringLiteral("Quillmarsh"));
    root.insert(QStringLiteral("GDL90"), gdl90);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::vector<AnnounceRoute> Gdl90Service::routesFor(const QList<QHostAddress>& addresses)
{
    QSet<QString> own;
    for (const QHostAddress& a : addresses) {
        own.insert(a.toString());
    }
    std::vector<AnnounceRoute> routes;
    for (const QHostAddress& a : addresses) {
        bool isIpv4 = false;
        const quint32 ip = a.toIPv4Address(&isIpv4);
        if (!isIpv4 || a.protocol() != QAbstractSocket::IPv4Protocol) {
            continue;
        }
        const quint32 network = ip & 0xFFFFFF00u;
        const QHostAddress gateway(network | 1u);
        if (own.contains(gateway.toString())) {
            continue; // this machine is the gateway (a receiver's own network, or a hotspot)
        }
        const bool known = std::any_of(routes.begin(), routes.end(), [&gateway](const AnnounceRoute& r) { return r.gateway == gateway; });
        if (!known) {
            routes.push_back(AnnounceRoute{QHostAddress(ip), gateway, QHostAddress(network | 255u)});
        }
    }
    return routes;
}

bool Gdl90Service::connectReceiver(std::optional<int> port)
{
    const int p = port.value_or(m_options.standardPorts.first());
    cancelWatchdog();
    stopAnnouncer();
    closeAllListeners();
    m_attempts = 0;
    setConnectionState(Gdl90ConnectionState::connecting);
    m_lastError.reset();
    m_datagrams = 0;
    m_undecodable = 0;
    m_foreignDropped = 0;
    m_ownshipEchoes = 0;
    m_lastReceivingPort.reset();
    m_lockedSender.reset();

    QString error;
    m_main = bindListener(p, true, &error);
    if (!m_main) {
        m_lastError = error;
        AppLogger::debug(kGdl90LogSource, QStringLiteral("listen failed: ") + error);
        setConnectionState(Gdl90ConnectionState::error);
        return false;
    }
    m_boundPort = static_cast<quint16>(p);
    m_broadcastFailurePrinted = false;
    for (quint16 aux : std::as_const(m_options.standardPorts)) {
        if (int(aux) == p) {
            continue;
        }
        // A standard port another program holds is skipped: the chosen one is what counts.
        if (auto listener = bindListener(aux, false, nullptr)) {
            m_aux.push_back(std::move(listener));
        }
    }
    refreshRoutes();
    startAnnouncer();
    startWatchdog();
    return true;
}

void Gdl90Service::disconnectReceiver()
{
    cancelWatchdog();
    stopAnnouncer();
    closeAllListeners();
    closeAnnouncementSockets();
    m_lastSourceAddress.reset();
    m_boundPort.reset();
    m_lockedSender.reset();
    m_attempts = 0;
    m_routes.clear();
    setConnectionState(Gdl90ConnectionState::disconnected);
}

void Gdl90Service::dispose()
{
    if (m_disposed) {
        return;
    }
    m_disposed = true;
    disconnectReceiver();
    QObject::disconnect(this, nullptr, nullptr, nullptr);
    m_fisB->dispose();
}

std::shared_ptr<Gdl90Service::Listener> Gdl90Service::bindListener(int port, bool main, QString* error)
{
    if (port < 0 || port > 65535) {
        if (error) {
            *error = bindFailureText(QAbstractSocket::UnknownSocketError, port, QStringLiteral("ports run from 1 to 65535"));
        }
        return nullptr;
    }
    auto listener = std::make_shared<Listener>(m_clock);
    listener->main = main;
    listener->socket = new QUdpSocket(this);
    // No address sharing: two programs on one port would each get some of the datagrams.
    if (!listener->socket->bind(m_options.listenAddress, static_cast<quint16>(port), QAbstractSocket::DontShareAddress)) {
        if (error) {
            *error = bindFailureText(listener->socket->error(), port, listener->socket->errorString());
        }
        listener->socket->deleteLater();
        return nullptr;
    }
    std::weak_ptr<Listener> weak = listener;
    QObject::connect(listener->socket, &QUdpSocket::readyRead, this, [this, weak] { onReadyRead(weak); });
    if (main) {
        QObject::connect(listener->socket, &QUdpSocket::errorOccurred, this, [this, weak](QAbstractSocket::SocketError) {
            const auto l = weak.lock();
            if (!l || l->closed || l != m_main) {
                return;
            }
            m_lastError = l->socket->errorString();
            setConnectionState(Gdl90ConnectionState::error);
        });
    }
    return listener;
}

void Gdl90Service::closeListener(const std::shared_ptr<Listener>& listener)
{
    if (!listener || listener->closed) {
        return;
    }
    listener->closed = true;
    QObject::disconnect(listener->socket, nullptr, this, nullptr);
    listener->socket->close();
    listener->socket->deleteLater();
}

void Gdl90Service::closeMainListener()
{
    closeListener(m_main);
    m_main.reset();
}

void Gdl90Service::closeAllListeners()
{
    closeMainListener();
    for (const auto& aux : m_aux) {
        closeListener(aux);
    }
    m_aux.clear();
}

void Gdl90Service::onReadyRead(const std::weak_ptr<Listener>& weak)
{
    // Qt signals readyRead again only for datagrams that arrive after this read, so every one
    // that is waiting is taken now.
    const auto listener = weak.lock();
    while (listener && !listener->closed && !m_disposed && listener->socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = listener->socket->receiveDatagram();
        if (!datagram.isValid()) {
            break;
        }
        processDatagram(*listener, datagram);
    }
}

void Gdl90Service::processDatagram(Listener& listener, const QNetworkDatagram& datagram)
{
    const QHostAddress sender = datagram.senderAddress();
    if (m_lockedSender && !sameHost(*m_lockedSender, sender)) {
        ++m_foreignDropped;
        if (m_foreignDropped == 1) {
            AppLogger::debug(kGdl90LogSource, QStringLiteral("ignoring datagrams from ") + sender.toString() + QStringLiteral(" while ")
                                                  + m_lockedSender->toString() + QStringLiteral(" is sending"));
        }
        return;
    }
    ++m_datagrams;
    m_lastReceivingPort = listener.socket->localPort();
    m_lastSourceAddress = sender.toString();

    const QByteArray data = datagram.data();
    m_messages.clear();
    const Gdl90Decoder::Counters before = listener.decoder.counters();
    listener.decoder.decodeInto(data, m_messages);
    if (m_messages.empty()) {
        const Gdl90Decoder::Counters& after = listener.decoder.counters();
        if (after.noPosition > before.noPosition && after.badChecksum == before.badChecksum && after.tooShort == before.tooShort
            && after.overlong == before.overlong) {
            // Well-formed reports of targets that have no position (heard by altitude alone):
            // nothing to draw, but this is the receiver and its data is GDL 90.
            if (!m_lockedSender) {
                m_lockedSender = sender;
            }
            return;
        }
        ++m_undecodable;
        if (m_undecodable <= kUndecodableLinesPerConnect) {
            AppLogger::debug(kGdl90LogSource, QStringLiteral("No messages decoded from %1 bytes (first bytes: %2)")
                                                  .arg(data.size())
                                                  .arg(firstBytesText(data)));
        }
        return;
    }
    if (!m_lockedSender) {
        // Its frames passed their check sequence: this is the receiver.
        m_lockedSender = sender;
    }
    std::vector<Gdl90Message> messages;
    messages.swap(m_messages); // a handler may bring another datagram through here
    processMessages(messages);
    messages.clear();
    if (m_messages.capacity() < messages.capacity()) {
        m_messages.swap(messages);
    }
}

void Gdl90Service::processMessages(std::vector<Gdl90Message>& messages)
{
    for (Gdl90Message& message : messages) {
        if (m_disposed) {
            return;
        }
        if (std::holds_alternative<Gdl90UnknownMessage>(message)) {
            continue;
        }
        onLinkActivity();
        if (auto* uplink = std::get_if<Gdl90UplinkMessage>(&message)) {
            countMessage(0, 0, 0, 1);
            m_fisB->processUplinkMessage(uplink->payload);
        } else if (auto* own = std::get_if<Gdl90OwnshipMessage>(&message)) {
            countMessage(0, 0, 1, 0);
            if (m_ownshipAddress != own->icaoAddress) {
                m_ownshipAddress = own->icaoAddress;
                Q_EMIT ownshipAddressChanged(own->icaoAddress);
            }
            if (!m_disposed) {
                Q_EMIT ownshipReceived(own->position);
            }
        } else if (auto* traffic = std::get_if<Gdl90TrafficMessage>(&message)) {
            countMessage(0, 1, 0, 0);
            if (m_ownshipAddress && traffic->traffic.icaoAddress == *m_ownshipAddress) {
                ++m_ownshipEchoes; // the own transponder, heard by the receiver
                continue;
            }
            Q_EMIT trafficStream(traffic->traffic);
        } else if (auto* heartbeat = std::get_if<Gdl90HeartbeatMessage>(&message)) {
            countMessage(1, 0, 0, 0);
            Q_EMIT heartbeatStream(heartbeat->heartbeat);
        }
    }
}

void Gdl90Service::onLinkActivity()
{
    setConnectionState(Gdl90ConnectionState::connected);
    m_attempts = 0;
    const qint64 now = m_clock.nowMs();
    if (!m_watchdogStarted || now - m_lastWatchdogRestartMs >= kWatchdogRestartSpacingMs) {
        startWatchdog();
    }
}

void Gdl90Service::countMessage(int heartbeats, int traffic, int ownship, int uplinks)
{
    m_heartbeats += heartbeats;
    m_traffic += traffic;
    m_ownship += ownship;
    m_uplinks += uplinks;
    const qint64 now = m_clock.nowMs();
    if (m_statisticsPrinted && now - m_lastStatisticsMs < kStatisticsIntervalMs) {
        return;
    }
    AppLogger::debug(kGdl90LogSource,
                     QStringLiteral("last 30s — %1 hb, %2 traffic, %3 ownship, %4 uplink, %5 datagrams total (%6 undecodable) from %7:%8")
                         .arg(m_heartbeats)
                         .arg(m_traffic)
                         .arg(m_ownship)
                         .arg(m_uplinks)
                         .arg(m_datagrams)
                         .arg(m_undecodable)
                         .arg(m_lastSourceAddress.value_or(QString()))
                         .arg(m_lastReceivingPort ? QString::number(*m_lastReceivingPort) : QString()));
    m_statisticsPrinted = true;
    m_lastStatisticsMs = now;
    m_heartbeats = m_traffic = m_ownship = m_uplinks = 0;
}

void Gdl90Service::startWatchdog()
{
    cancelWatchdog();
    m_watchdogStarted = true;
    m_lastWatchdogRestartMs = m_clock.nowMs();
    m_watchdog = m_clock.schedule(kWatchdogMs, [this] {
        m_watchdog.reset();
        onWatchdog();
    });
}

void Gdl90Service::cancelWatchdog()
{
    if (m_watchdog) {
        m_clock.cancel(*m_watchdog);
        m_watchdog.reset();
    }
}

void Gdl90Service::onWatchdog()
{
    if (m_disposed) {
        return;
    }
    // The sender fell silent: whoever speaks next may be the receiver.
    m_lockedSender.reset();
    if (m_state != Gdl90ConnectionState::connected && m_state != Gdl90ConnectionState::connecting) {
        return;
    }
    if (m_attempts >= kMaxReconnects) {
        stopAnnouncer();
        closeAllListeners();
        m_lastError = silenceDiagnostic();
        AppLogger::debug(kGdl90LogSource, QStringLiteral("giving up: ") + *m_lastError);
        setConnectionState(Gdl90ConnectionState::error);
        return;
    }
    reconnect();
}

void Gdl90Service::reconnect()
{
    ++m_attempts;
    const quint16 port = m_boundPort.value_or(m_options.standardPorts.first());
    AppLogger::debug(kGdl90LogSource, QStringLiteral("no data for 10 s, listening again on port %1 (attempt %2)").arg(port).arg(m_attempts));
    closeMainListener();
    QString error;
    m_main = bindListener(port, true, &error);
    if (!m_main) {
        stopAnnouncer();
        m_lastError = silenceDiagnostic();
        setConnectionState(Gdl90ConnectionState::error);
        return;
    }
    refreshRoutes();
    startAnnouncer();
    startWatchdog();
}

QString Gdl90Service::silenceDiagnostic() const
{
    if (m_datagrams == 0) {
        return QStringLiteral("No data received from receiver. Verify this device is on the receiver's WiFi network.");
    }
    if (m_undecodable < m_datagrams) {
        return QStringLiteral("Receiver stopped sending. Verify it is powered and this device is still on its WiFi network.");
    }
    const quint16 port = m_lastReceivingPort.value_or(m_boundPort.value_or(m_options.standardPorts.first()));
    return QStringLiteral("Receiving data on port %1 but it is not GDL90. Check the receiver is set to GDL90 output.").arg(port);
}

void Gdl90Service::refreshRoutes()
{
    try {
        m_routes = routesFor(m_options.interfaceAddresses());
    } catch (const std::exception& e) {
        m_routes.clear();
        AppLogger::debug(kGdl90LogSource, QStringLiteral("interface scan for announce gateways failed: ") + QString::fromUtf8(e.what()));
    }
}

void Gdl90Service::startAnnouncer()
{
    stopAnnouncer();
    sendAnnouncement();
    scheduleNextAnnouncement();
}

void Gdl90Service::scheduleNextAnnouncement()
{
    m_announcer = m_clock.schedule(kAnnounceIntervalMs, [this] {
        m_announcer.reset();
        if (m_disposed) {
            return;
        }
        sendAnnouncement();
        scheduleNextAnnouncement();
    });
}

void Gdl90Service::stopAnnouncer()
{
    if (m_announcer) {
        m_clock.cancel(*m_announcer);
        m_announcer.reset();
    }
}

void Gdl90Service::sendAnnouncement()
{
    if (!m_main || m_routes.empty()) {
        return;
    }
    const QByteArray datagram = announcementDatagram(m_main->socket->localPort());
    for (const AnnounceRoute& route : m_routes) {
        auto* socket = new QUdpSocket(this);
        if (!socket->bind(route.localAddress, 0, QAbstractSocket::DontShareAddress)
            && !socket->bind(m_options.listenAddress, 0, QAbstractSocket::DontShareAddress)) {
            socket->deleteLater();
            continue;
        }
        // Whatever comes back to it is read and dropped.
        QObject::connect(socket, &QUdpSocket::readyRead, socket, [socket] {
            while (socket->hasPendingDatagrams()) {
                socket->receiveDatagram(0);
            }
        });
        const qint64 sent = m_options.sendAnnouncement(*socket, datagram, QHostAddress(QHostAddress::Broadcast), m_options.announcementPort);
        if (sent < 0 && !m_broadcastFailurePrinted) {
            m_broadcastFailurePrinted = true;
            AppLogger::debug(kGdl90LogSource, QStringLiteral("broadcast announce unavailable: ") + socket->errorString());
        }
        m_options.sendAnnouncement(*socket, datagram, route.broadcast, m_options.announcementPort);
        m_options.sendAnnouncement(*socket, datagram, route.gateway, m_options.announcementPort);
        const Clock::TimerId closeTimer = m_clock.schedule(kAnnounceSocketLifeMs, [this, socket] {
            const auto it = std::find_if(m_announcementSockets.begin(), m_announcementSockets.end(),
                                         [socket](const AnnouncementSocket& a) { return a.socket == socket; });
            if (it != m_announcementSockets.end()) {
                m_announcementSockets.erase(it);
            }
            socket->close();
            socket->deleteLater();
        });
        m_announcementSockets.push_back(AnnouncementSocket{socket, closeTimer});
    }
}

void Gdl90Service::closeAnnouncementSockets()
{
    for (const AnnouncementSocket& a : m_announcementSockets) {
        m_clock.cancel(a.closeTimer);
        a.socket->close();
        a.socket->deleteLater();
    }
    m_announcementSockets.clear();
}

void Gdl90Service::setConnectionState(Gdl90ConnectionState state)
{
    if (state == m_state) {
        return;
    }
    m_state = state;
    if (m_disposed) {
        return; // the state still tells the truth; nobody is told any more
    }
    AppLogger::debug(kGdl90LogSource, QStringLiteral("connection state ") + enumToString(state));
    Q_EMIT connectionStateStream(state);
}

} // namespace qm
