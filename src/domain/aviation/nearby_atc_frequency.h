#pragma once

#include "core/utils/lat_lng.h"
#include "domain/aviation/frequency.h"

#include <QString>

namespace qm {

// An approach, departure or center frequency found around a point, with the airport it
// belongs to.
struct NearbyAtcFrequency {
    Frequency frequency;
    // The airport's ICAO identifier, else its database id.
    QString airportDisplayId;
    QString airportName;
    double airportDistanceNm = 0.0;
    LatLng location;

    // "NearbyAtcFrequency(APP 124.000 @ KDEN, 12.3 nm)", for logs.
    QString toString() const;

    bool operator==(const NearbyAtcFrequency&) const = default;
};

} // namespace qm
