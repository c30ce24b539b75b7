#pragma once

#include <QHostAddress>

namespace qm {

// Where the receiver service announces itself on one local IPv4 network: from this machine's
// address there to the network's broadcast address (last octet 255) and its gateway (last
// octet 1). The netmask is not consulted: portable receivers run /24 networks.
struct AnnounceRoute {
    QHostAddress localAddress;
    QHostAddress gateway;
    QHostAddress broadcast;

    bool operator==(const AnnounceRoute&) const = default;
};

} // namespace qm
