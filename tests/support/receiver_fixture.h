#pragma once

#include "data/adsb/gdl90_framer.h"
#include "data/adsb/gdl90_service_options.h"

#include <QHostAddress>
#include <QList>
#include <QUdpSocket>

#include <memory>
#include <vector>

namespace qm::test {

// Ports of 127.0.0.1 free at the moment of asking, all different.
inline QList<quint16> freeUdpPorts(int count)
{
    std::vector<std::unique_ptr<QUdpSocket>> held;
    QList<quint16> ports;
    for (int i = 0; i < count; ++i) {
        auto socket = std::make_unique<QUdpSocket>();
        socket->bind(QHostAddress(QHostAddress::LocalHost), 0, QAbstractSocket::DontShareAddress);
        ports.append(socket->localPort());
        held.push_back(std::move(socket));
    }
    return ports;
}

// Every announcement datagram the receiver service would have sent, instead of sending it.
struct AnnouncementRecorder {
    struct Sent {
        QByteArray datagram;
        QHostAddress to;
        quint16 port = 0;
    };
    std::vector<Sent> sent;

    Gdl90ServiceOptions::AnnouncementSender sender()
    {
        return [this](QUdpSocket&, const QByteArray& datagram, const QHostAddress& to, quint16 port) {
            sent.push_back({datagram, to, port});
            return qint64(datagram.size());
        };
    }
};

// A receiver service confined to 127.0.0.1: two free standard ports, the given interface list
// and the recorder for announcements.
inline Gdl90ServiceOptions localReceiverOptions(AnnouncementRecorder& recorder, QList<QHostAddress> interfaces = {})
{
    Gdl90ServiceOptions o;
    o.listenAddress = QHostAddress(QHostAddress::LocalHost);
    o.standardPorts = freeUdpPorts(2);
    o.interfaceAddresses = [interfaces] { return interfaces; };
    o.sendAnnouncement = recorder.sender();
    return o;
}

// A GDL 90 sender on a loopback address (127.0.0.1, or another of 127/8 such as 127.0.0.2).
class LoopbackGdl90Sender {
public:
    explicit LoopbackGdl90Sender(const QHostAddress& from = QHostAddress(QHostAddress::LocalHost))
    {
        m_socket.bind(from, 0, QAbstractSocket::DontShareAddress);
    }
    bool isBound() const { return m_socket.state() == QAbstractSocket::BoundState; }
    void send(const QByteArray& datagram, quint16 port)
    {
        m_socket.writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost), port);
    }
    void sendFrame(std::uint8_t id, const QByteArray& payload, quint16 port) { send(Gdl90Framer::frame(id, payload), port); }

private:
    QUdpSocket m_socket;
};

} // namespace qm::test
