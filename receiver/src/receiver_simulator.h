#pragma once

#include "fisb/fisb_broadcast.h"
#include "flight/own_aircraft.h"
#include "gdl90/gdl90_encoder.h"
#include "traffic/received_traffic.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>

class QTcpServer;
class QUdpSocket;

namespace qm::receiver {

// Sends what a portable receiver sends, to one address on this machine: heartbeat, the
// identification message, each traffic target and the FIS-B uplinks of the second once a second,
// the ownship report and its geometric altitude several times a second. Listens for a display's announcement and then sends
// to the port it names; takes commands (faults, pause, start) from a control port or console.
class ReceiverSimulator : public QObject {
    Q_OBJECT
public:
    struct Options {
        quint16 port = 4000;               // where to send until an app announces another port
        quint16 announcementPort = 63093;  // 0: do not listen for announcements
        quint16 controlPort = 0;           // 0: no control port
        double timeFactor = 1.0;           // 1 to 10
        double ownshipHz = 2.0;            // 1 to 5
        std::optional<QDateTime> startTime; // simulated UTC at start; now when absent
        bool startPaused = false;          // on the ground until "start"
        // The weather FIS-B broadcasts; none: no uplinks. Must outlive the simulator.
        const services::WeatherScenario* weather = nullptr;
    };

    ReceiverSimulator(std::vector<RoutePoint> route, OwnAircraft::Options aircraft, Options options, QObject* parent = nullptr);
    ~ReceiverSimulator() override;

    // Binds the sockets; false with the reason in error() when one cannot be bound.
    bool start();
    const QString& error() const { return m_error; }

    // One tick as if realSeconds had passed since the last, as the timer's ticks measure them:
    // for a benchmark that drives the clock itself.
    void tickAfter(double realSeconds);
    // Stops the timer's ticks (the sockets stay open).
    void stopTicking() { m_timer.stop(); }

    // One command line; returns the answer line ("ok …" or "error: …").
    QString command(const QString& line);

    quint16 destinationPort() const { return m_destinationPort; }
    QHostAddress destinationAddress() const { return m_destination; }
    quint16 controlPort() const;
    quint16 announcementPort() const;
    quint64 datagramsSent() const { return m_sent; }
    const OwnAircraft& ownAircraft() const { return m_aircraft; }
    QDateTime simulatedUtc() const;

Q_SIGNALS:
    void destinationChanged(const QHostAddress& address, quint16 port);
    void phaseChanged(const QString& phase);

private:
    void tick();
    void sendOwnship();
    void sendSecondly();
    void send(const QByteArray& datagram);
    QByteArray framed(std::uint8_t id, const QByteArray& payload) const;
    void readAnnouncements();
    void acceptControl();

    OwnAircraft m_aircraft;
    ReceivedTraffic m_traffic;
    std::unique_ptr<FisbBroadcast> m_fisb;
    Options m_options;
    QString m_error;
    std::unique_ptr<QUdpSocket> m_socket;
    std::unique_ptr<QUdpSocket> m_announcements;
    std::unique_ptr<QTcpServer> m_control;
    QTimer m_timer;
    QElapsedTimer m_realClock;
    qint64 m_lastRealMs = 0;
    double m_simulatedSeconds = 0.0;
    QDateTime m_startUtc;
    int m_ticks = 0;
    quint64 m_sent = 0;
    QHostAddress m_destination = QHostAddress(QHostAddress::LocalHost);
    quint16 m_destinationPort = 4000;
    OwnAircraft::Phase m_lastPhase = OwnAircraft::Phase::parked;

    bool m_paused = false;
    bool m_silent = false;
    bool m_garbage = false;
    bool m_ownshipStopped = false;
    FrameFaults m_faults;
};

} // namespace qm::receiver
