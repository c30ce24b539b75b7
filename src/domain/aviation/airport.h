#pragma once

#include "core/utils/lat_lng.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <tuple>

namespace qm {

// One airport of the aviation database. Elevations and pattern altitudes in feet.
struct Airport {
    QString id;
    std::optional<QString> icaoId;
    QString name;
    QString city;
    QString state;
    QString country;
    LatLng location;
    int elevation = 0;
    std::optional<QString> type;
    std::optional<QString> ownership;
    bool hasControlTower = false;
    std::optional<QString> artccId;
    std::optional<QString> fssId;
    // Display text only ("12.3°"); courses are true everywhere.
    std::optional<QString> magneticVariation;
    std::optional<int> trafficPatternAltitude;
    std::optional<QString> unicom;
    std::optional<QString> ctaf;
    std::optional<QString> managerPhone;
    std::optional<QString> ownerPhone;
    std::optional<QString> fuelTypes;
    std::optional<QString> airframeRepair;
    std::optional<QString> powerplantRepair;
    std::optional<QString> bottledOxygen;
    std::optional<QString> bulkOxygen;
    bool hasLandingFee = false;
    bool isInternationalEntry = false;
    bool hasCustomsRights = false;
    std::optional<int> basedSingleEngine;
    std::optional<int> basedMultiEngine;
    std::optional<int> basedJet;
    std::optional<int> basedHelicopter;
    std::optional<int> basedGlider;
    std::optional<int> basedMilitary;
    std::optional<int> basedUltralight;
    std::optional<QString> transientStorage;
    std::optional<QString> otherServices;

    // Nautical miles on the WGS-84 ellipsoid (whole metres / 1852). Throws GeodesyError for
    // nearly antipodal points.
    double distanceFrom(LatLng position) const;
    // The initial bearing from `position` to the airport, degrees in (-180, 180].
    double bearingFrom(LatLng position) const;

    // "Airport(KAPA: Centennial)", for logs.
    QString toString() const;

    // Equality and hash leave out artccId, fssId and magneticVariation: the same airport read
    // from two data cycles is the same airport even when those administrative texts moved.
    bool operator==(const Airport& other) const;
    std::size_t hash(std::size_t seed = 0) const;

private:
    auto identity() const
    {
        return std::tie(id, icaoId, name, city, state, country, location, elevation, type, ownership, hasControlTower,
                        trafficPatternAltitude, unicom, ctaf, managerPhone, ownerPhone, fuelTypes, airframeRepair,
                        powerplantRepair, bottledOxygen, bulkOxygen, hasLandingFee, isInternationalEntry, hasCustomsRights,
                        basedSingleEngine, basedMultiEngine, basedJet, basedHelicopter, basedGlider, basedMilitary,
                        basedUltralight, transientStorage, otherServices);
    }
};

inline std::size_t qHash(const Airport& airport, std::size_t seed = 0)
{
    return airport.hash(seed);
}

} // namespace qm

template <>
struct std::hash<qm::Airport> {
    std::size_t operator()(const qm::Airport& airport) const noexcept { return airport.hash(); }
};
