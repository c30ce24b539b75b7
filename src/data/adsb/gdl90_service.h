#pragma once

#include "core/utils/clock.h"
#include "data/adsb/announce_route.h"
#include "data/adsb/fisb_service.h"
#include "data/adsb/gdl90_connection_state.h"
#include "data/adsb/gdl90_decoder.h"
#include "data/adsb/gdl90_heartbeat.h"
#include "data/adsb/gdl90_service_options.h"
#include "domain/adsb/traffic.h"
#include "domain/navigation/ownship_source.h"

#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QUdpSocket;

namespace qm {

// The one connection to a portable ADS-B receiver on the local Wi-Fi network. It listens for
// GDL 90 datagrams on UDP, announces itself on the local networks so that receivers know where
// to send, watches the link, and hands the decoded content out as signals: traffic, ownship
// (as the location source's OwnshipSource), heartbeats, link states, and, through its FIS-B
// service, METAR and TAF texts and NEXRAD frames. Everything runs on the UI thread's event loop;
// timers run on the given Clock.
//
// The datagrams come from any host on the network, so:
// - every listening socket has its own reassembly buffer (decoder), so bytes of two senders
//   never join into one frame, and frames are checked by their check sequence;
// - after a connect, datagrams are taken only from the first sender whose datagram decodes to a
//   checked message; others are counted and dropped until that sender falls silent (the link
//   watchdog runs out) or the pilot connects again;
// - sockets bind without sharing the address, so another program on the port is reported
//   ("Port 4000 is already in use. …") rather than silently splitting the datagrams;
// - the own aircraft is never traffic: the ownship report's address is kept and a traffic
//   report with it is dropped.
class Gdl90Service : public OwnshipSource {
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 4000;
    static constexpr quint16 kAlternatePort = 49002;
    static constexpr quint16 kAnnouncementPort = 63093;
    static constexpr qint64 kWatchdogMs = 10'000;
    static constexpr qint64 kAnnounceIntervalMs = 5'000;
    // An announcement socket is closed this long after its datagrams went out.
    static constexpr qint64 kAnnounceSocketLifeMs = 250;
    // Reconnects during silence before the link is given up.
    static constexpr int kMaxReconnects = 3;
    static constexpr qint64 kStatisticsIntervalMs = 30'000;
    // A steady flow restarts the watchdog at most this often.
    static constexpr qint64 kWatchdogRestartSpacingMs = 1'000;
    // Undecodable datagrams printed per connect.
    static constexpr int kUndecodableLinesPerConnect = 3;

    using Options = Gdl90ServiceOptions;
    using InterfaceAddressLookup = Gdl90ServiceOptions::InterfaceAddressLookup;
    using AnnouncementSender = Gdl90ServiceOptions::AnnouncementSender;

    Gdl90Service(Clock& clock, Options options = {}, QObject* parent = nullptr);
    ~Gdl90Service() override;

    // Listens on the port (the first standard port when absent) and on the other standard ports,
    // announces and starts the watchdog. False when the port could not be bound: the state is
    // then error with the reason in lastError().
    bool connectReceiver(std::optional<int> port = std::nullopt);
    // Stops everything; the state becomes disconnected.
    void disconnectReceiver();
    // Final: disconnects, and no listener hears anything after this.
    void dispose();

    Gdl90ConnectionState connectionState() const { return m_state; }
    const std::optional<QString>& lastError() const { return m_lastError; }
    // The accepted sender of the last datagram, as text.
    const std::optional<QString>& lastSourceAddress() const { return m_lastSourceAddress; }
    // The own aircraft's ICAO address from its ownship reports, once one came.
    const std::optional<QString>& ownshipAddress() const { return m_ownshipAddress; }
    FisBService& fisBService() { return *m_fisB; }
    bool isDisposed() const { return m_disposed; }

    // Diagnostics (and tests).
    std::optional<quint16> boundPort() const { return m_boundPort; }
    // The main port first, then the auxiliary ones; empty when not listening.
    QList<quint16> listeningPorts() const;
    const std::vector<AnnounceRoute>& announceRoutes() const { return m_routes; }
    int reconnectAttempts() const { return m_attempts; }
    std::optional<QString> lockedSender() const;
    quint64 datagramsReceived() const { return m_datagrams; }
    quint64 undecodableDatagrams() const { return m_undecodable; }
    quint64 foreignDatagramsDropped() const { return m_foreignDropped; }
    quint64 ownshipEchoesDropped() const { return m_ownshipEchoes; }

    // The announcement datagram for a listening port: {"App":"Quillmarsh","GDL90":{"port":N}}.
    static QByteArray announcementDatagram(quint16 port);
    // The routes for these interface addresses (see AnnounceRoute): one per IPv4 network whose
    // gateway candidate is not one of the addresses, the first address of a network winning.
    static std::vector<AnnounceRoute> routesFor(const QList<QHostAddress>& addresses);

Q_SIGNALS:
    void connectionStateStream(qm::Gdl90ConnectionState state);
    void trafficStream(const qm::Traffic& traffic);
    void heartbeatStream(const qm::Gdl90Heartbeat& heartbeat);
    // Forwarded from the FIS-B service.
    void metarStream(const qm::FisBMetar& metar);
    void tafStream(const qm::FisBTaf& taf);
    // The own aircraft's address became known or changed.
    void ownshipAddressChanged(const QString& address);
    // Ownship positions go out as OwnshipSource::ownshipReceived.

private:
    struct Listener;

    std::shared_ptr<Listener> bindListener(int port, bool main, QString* error);
    void closeListener(const std::shared_ptr<Listener>& listener);
    void closeAllListeners();
    void closeMainListener();
    void onReadyRead(const std::weak_ptr<Listener>& listener);
    void processDatagram(Listener& listener, const QNetworkDatagram& datagram);
    void processMessages(std::vector<Gdl90Message>& messages);
    void onLinkActivity();
    void countMessage(int heartbeats, int traffic, int ownship, int uplinks);
    void startWatchdog();
    void cancelWatchdog();
    void onWatchdog();
    void reconnect();
    QString silenceDiagnostic() const;
    void refreshRoutes();
    void startAnnouncer();
    void scheduleNextAnnouncement();
    void stopAnnouncer();
    void sendAnnouncement();
    void closeAnnouncementSockets();
    void setConnectionState(Gdl90ConnectionState state);

    Clock& m_clock;
    Options m_options;
    std::unique_ptr<FisBService> m_fisB;

    std::shared_ptr<Listener> m_main;
    std::vector<std::shared_ptr<Listener>> m_aux;
    std::optional<quint16> m_boundPort;

    Gdl90ConnectionState m_state = Gdl90ConnectionState::disconnected;
    std::optional<QString> m_lastError;
    std::optional<QString> m_lastSourceAddress;
    std::optional<quint16> m_lastReceivingPort;
    std::optional<QHostAddress> m_lockedSender;
    std::optional<QString> m_ownshipAddress;
    int m_attempts = 0;
    bool m_disposed = false;

    // Since the last connect.
    quint64 m_datagrams = 0;
    quint64 m_undecodable = 0;
    quint64 m_foreignDropped = 0;
    quint64 m_ownshipEchoes = 0;

    // For the statistics line.
    int m_heartbeats = 0;
    int m_traffic = 0;
    int m_ownship = 0;
    int m_uplinks = 0;
    qint64 m_lastStatisticsMs = 0;
    bool m_statisticsPrinted = false;

    std::optional<Clock::TimerId> m_watchdog;
    qint64 m_lastWatchdogRestartMs = 0;
    bool m_watchdogStarted = false;
    std::optional<Clock::TimerId> m_announcer;
    std::vector<AnnounceRoute> m_routes;
    bool m_broadcastFailurePrinted = false;
    struct AnnouncementSocket {
        QUdpSocket* socket;
        Clock::TimerId closeTimer;
    };
    std::vector<AnnouncementSocket> m_announcementSockets;
    // Reused for every datagram.
    std::vector<Gdl90Message> m_messages;
};

} // namespace qm
