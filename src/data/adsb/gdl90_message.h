#pragma once

#include "data/adsb/gdl90_heartbeat.h"
#include "data/adsb/gdl90_identification.h"
#include "domain/navigation/ownship_position.h"
#include "domain/adsb/traffic.h"

#include <QByteArray>

#include <variant>

namespace qm {

// The kinds of decoded GDL 90 messages, one per message id that the receiver road uses.

struct Gdl90HeartbeatMessage { // id 0
    Gdl90Heartbeat heartbeat;
    bool operator==(const Gdl90HeartbeatMessage&) const = default;
};

struct Gdl90UplinkMessage { // id 7: the FIS-B uplink, payload unchanged (time of reception first)
    QByteArray payload;
    bool operator==(const Gdl90UplinkMessage&) const = default;
};

struct Gdl90OwnshipMessage { // id 10
    OwnshipPosition position;
    // The own aircraft's ICAO address (six upper-case hexadecimal digits): the receiver also
    // hears the own transponder, and a traffic target with this address is the own aircraft.
    QString icaoAddress;
    bool operator==(const Gdl90OwnshipMessage&) const = default;
};

struct Gdl90OwnshipGeoAltMessage { // id 11: a sign of life of the link
    double geoAltitudeFt = 0.0;
    bool operator==(const Gdl90OwnshipGeoAltMessage&) const = default;
};

struct Gdl90TrafficMessage { // id 20
    Traffic traffic;
    bool operator==(const Gdl90TrafficMessage&) const = default;
};

struct Gdl90IdentificationMessage { // id 0x65, sub-id 0
    Gdl90Identification identification;
    bool operator==(const Gdl90IdentificationMessage&) const = default;
};

struct Gdl90UnknownMessage { // any other id (and 0x65 with another sub-id or version)
    int messageId = 0;
    bool operator==(const Gdl90UnknownMessage&) const = default;
};

using Gdl90Message = std::variant<Gdl90HeartbeatMessage, Gdl90UplinkMessage, Gdl90OwnshipMessage,
                                  Gdl90OwnshipGeoAltMessage, Gdl90TrafficMessage, Gdl90IdentificationMessage,
                                  Gdl90UnknownMessage>;

} // namespace qm
