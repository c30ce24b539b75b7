#pragma once

#include "core/utils/lat_lng.h"
#include "domain/aviation/nearby_atc_frequency.h"

#include <QString>

#include <optional>
#include <set>
#include <vector>

namespace qm {

// Which approach and center frequencies serve a point: the frequencies tab of the add-waypoint
// sheet lists the VHF ones by section and its bar picks the one approach (by the sector the point
// lies in, else the nearest) and the one center frequency to call.
class AtcFrequencyPicks {
public:
    // 118.0 to 137.0 MHz inclusive.
    static std::vector<NearbyAtcFrequency> vhf(const std::vector<NearbyAtcFrequency>& frequencies);
    // One entry per frequency value, the nearest kept (a later one only when strictly nearer),
    // nearest first.
    static std::vector<NearbyAtcFrequency> deduplicateByFreq(const std::vector<NearbyAtcFrequency>& frequencies);
    // "CLASS B", "CTAF", "UNICOM" … or containing "APP CON", "APPROACH", "DEPARTURE" (any case).
    static bool isGenericName(const QString& name);
    // The frequency's name, or the airport's identifier when the name is empty or generic.
    static QString displayName(const NearbyAtcFrequency& frequency);
    // The type's short label ("APP", "CTR"); for other types the name, else "OTHER".
    static QString shortLabel(const NearbyAtcFrequency& frequency);
    // N, NE … as they are; NORTH … to their point; two of NORTH, EAST, SOUTH, WEST joined by "&" or
    // "AND" in the order given ("NORTH & EAST" → NE, "EAST AND NORTH" → "EN", no point); else none.
    static std::optional<QString> normalizeCompass(const QString& text);
    // "270-090" ranges (inclusive, across north when the first is larger), never a split by
    // altitude (FT, ABV, SFC, BLW), else a compass point's 90° sector (from inclusive, to exclusive).
    static bool bearingMatchesSector(double bearing, const QString& sector);
    // The initial course from the airport to the point, 0 to 360.
    static double bearingFromAirport(LatLng airport, LatLng point);
    // Among the entries of those types, the nearest; a tie keeps the earlier.
    static std::optional<NearbyAtcFrequency> findClosest(const std::vector<NearbyAtcFrequency>& frequencies, const std::set<FrequencyType>& types);
    // The approach or departure frequency (below 200 MHz) whose sector holds the point, groups by
    // airport tried nearest first; else the nearest of them.
    static std::optional<NearbyAtcFrequency> findApproachFrequency(const std::vector<NearbyAtcFrequency>& frequencies, LatLng point);
    static std::optional<NearbyAtcFrequency> findCenterFrequency(const std::vector<NearbyAtcFrequency>& frequencies);
    // The first entry of an airport's group whose sector holds the point.
    static std::optional<NearbyAtcFrequency> matchSector(const std::vector<NearbyAtcFrequency>& group, LatLng airport, LatLng point);
};

} // namespace qm
