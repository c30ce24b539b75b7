#pragma once

#include "core/utils/clock.h"
#include "core/utils/lat_lng.h"
#include "domain/adsb/traffic_alert_status.h"
#include "domain/adsb/traffic_category.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace qm {

// One traffic target as last reported, by the ADS-B receiver or the internet traffic service.
// Never changed in place: dead reckoning returns a copy.
struct Traffic {
    QString icaoAddress;            // key of the traffic picture, never empty
    std::optional<QString> callsign; // trimmed; absent rather than empty
    LatLng position;
    double altitude = 0.0;     // feet, pressure altitude as reported
    double groundSpeed = 0.0;  // knots
    double track = 0.0;        // degrees true
    double verticalRate = 0.0; // feet per minute, climb positive
    TrafficAlertStatus alertStatus = TrafficAlertStatus::noAlert;
    TrafficCategory category = TrafficCategory::noInfo;
    bool onGround = false;
    int nic = 0;
    int nacp = 0;
    QDateTime lastUpdate; // local clock when the record was built, not a time sent by the source

    // Whole seconds since lastUpdate (truncated) above 30: fresh at 30.9 s, stale from 31 s.
    bool isStaleAt(const QDateTime& now) const;
    bool isStale(const Clock& clock) const { return isStaleAt(clock.now()); }

    // The callsign when there is one, else the ICAO address.
    QString displayCallsign() const;

    // The target dead-reckoned to time: only position and altitude move, and only for an
    // airborne target of at least 5 kt whose report is more than 0 and at most 30 s old.
    Traffic interpolatedAt(const QDateTime& time) const;

    bool operator==(const Traffic&) const = default;
};

} // namespace qm

#include <QMetaType>
Q_DECLARE_METATYPE(qm::Traffic)
