#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>

#include <functional>

class QUdpSocket;

namespace qm {

// Where the receiver service listens and how it reaches the network; the program takes the
// defaults, tests confine it to 127.0.0.1 with free ports and a recording sender.
struct Gdl90ServiceOptions {
    // Every address of every network interface of the machine, loopback excluded. May throw.
    using InterfaceAddressLookup = std::function<QList<QHostAddress>()>;
    // Sends one announcement datagram from the socket; returns the bytes sent, -1 on failure.
    using AnnouncementSender =
        std::function<qint64(QUdpSocket& socket, const QByteArray& datagram, const QHostAddress& to, quint16 port)>;

    // Default: the machine's interfaces (QNetworkInterface), loopback excluded.
    InterfaceAddressLookup interfaceAddresses;
    // Default: QUdpSocket::writeDatagram. Every announcement datagram goes through it: to
    // 255.255.255.255 and to each route's broadcast and gateway addresses.
    AnnouncementSender sendAnnouncement;
    // Where the listening sockets bind (and the announcement sockets when the route's own
    // address can't be bound).
    QHostAddress listenAddress = QHostAddress(QHostAddress::AnyIPv4);
    // The standard ports (4000, 49002): the first is the default, and every one of them that
    // differs from the chosen port is listened on beside it.
    QList<quint16> standardPorts = {4000, 49002};
    quint16 announcementPort = 63093;

    // Listening on 127.0.0.1 only, on a port the system picks, announcing nowhere: for
    // programs that must not reach the network (tests of the whole application).
    static Gdl90ServiceOptions machineLocal()
    {
        Gdl90ServiceOptions o;
        o.listenAddress = QHostAddress(QHostAddress::LocalHost);
        o.standardPorts = {0};
        o.interfaceAddresses = [] { return QList<QHostAddress>(); };
        o.sendAnnouncement = [](QUdpSocket&, const QByteArray& datagram, const QHostAddress&, quint16) { return qint64(datagram.size()); };
        return o;
    }
};

} // namespace qm
