/*
 * Picks radio frequencies for a point from a list of nearby ones, keeping nothing between calls
 * except constant lookup tables. For an approach, the entries with a sector are grouped by
 * airport, the bearing from each airport to the point is worked out, and the sector text is tested
 * against it; if no sector holds the point, distance decides. A center frequency is picked by
 * distance alone. The list helpers filter, merge and label entries on copies, so the caller's list
 * stays as it was.
 */
#include "presentation/flight_plan/atc_frequency_picks.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>
#include <numbers>

namespace qm {
namespace {

// Bearings in degrees, from inclusive and to exclusive. A sector whose from is larger than its to
// runs across north.
struct AtcCompassSector {
    const char* point;
    double from;
    double to;
};

// Each sector is 90° wide and centered on its point, so neighbors overlap: bearing 30 lies in both
// N and NE. That causes no conflict because rows are looked up by name, not by bearing. NW ends at
// 360 rather than 0, so N is the one row that wraps.
constexpr AtcCompassSector kCompassSectors[] = {
    {"N", 315, 45}, {"NE", 0, 90}, {"E", 45, 135}, {"SE", 90, 180}, {"S", 135, 225}, {"SW", 180, 270}, {"W", 225, 315}, {"NW", 270, 360},
};

// Matches whole upper-case words; the caller must change the case first.
std::optional<QString> atcCompassWord(const QString& word)
{
    static const QHash<QString, QString> words = {
        {QStringLiteral("NORTH"), QStringLiteral("N")},      {QStringLiteral("NORTHEAST"), QStringLiteral("NE")},
        {QStringLiteral("EAST"), QStringLiteral("E")},       {QStringLiteral("SOUTHEAST"), QStringLiteral("SE")},
        {QStringLiteral("SOUTH"), QStringLiteral("S")},      {QStringLiteral("SOUTHWEST"), QStringLiteral("SW")},
        {QStringLiteral("WEST"), QStringLiteral("W")},       {QStringLiteral("NORTHWEST"), QStringLiteral("NW")},
    };
    const auto it = words.find(word);
    return it == words.end() ? std::nullopt : std::optional<QString>(*it);
}

} // namespace

std::vector<NearbyAtcFrequency> AtcFrequencyPicks::vhf(const std::vector<NearbyAtcFrequency>& frequencies)
{
    std::vector<NearbyAtcFrequency> out;
    for (const NearbyAtcFrequency& f : frequencies) {
        // Compared in kHz so that 118.0 and 137.0 stay in despite binary fractions.
        const qint64 khz = std::llround(f.frequency.frequency * 1000.0);
        // 121.5 becomes 121500 and stays, 243.0 becomes 243000 and is dropped. The input order is
        // kept.
        if (khz >= 118000 && khz <= 137000) {
            out.push_back(f);
        }
    }
    return out;
}

std::vector<NearbyAtcFrequency> AtcFrequencyPicks::deduplicateByFreq(const std::vector<NearbyAtcFrequency>& frequencies)
{
    std::vector<NearbyAtcFrequency> kept;
    for (const NearbyAtcFrequency& f : frequencies) {
        // The values are compared exactly, without rounding to kHz as in vhf(). With 124.3 at 12
        // nm and then 124.3 at 5 nm, the second entry takes the first one's slot whole, so the
        // airport and name shown also come from the nearer one.
        auto same = std::find_if(kept.begin(), kept.end(), [&](const NearbyAtcFrequency& k) { return k.frequency.frequency == f.frequency.frequency; });
        if (same == kept.end()) {
            kept.push_back(f);
        } else if (f.airportDistanceNm < same->airportDistanceNm) {
            *same = f;
        }
    }
    // Sorting has to wait until the loop ends, because a replacement changes the distance in a
    // slot. Being stable, it leaves equally distant entries in the order their frequencies first
    // appeared.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const NearbyAtcFrequency& a, const NearbyAtcFrequency& b) { return a.airportDistanceNm < b.airportDistanceNm; });
    return kept;
}

bool AtcFrequencyPicks::isGenericName(const QString& name)
{
    const QString upper = name.toUpper();
    static const QStringList exact = {QStringLiteral("CLASS B"), QStringLiteral("CLASS C"), QStringLiteral("CLASS D"), QStringLiteral("TRSA"),
                                      QStringLiteral("RADAR"),   QStringLiteral("GCA"),     QStringLiteral("CTAF"),    QStringLiteral("UNICOM")};
    // The listed names must match the whole text, while the other three match anywhere in it:
    // "BOSTON APPROACH" is generic, "MIAMI RADAR" is not.
    return exact.contains(upper) || upper.contains(QStringLiteral("APP CON")) || upper.contains(QStringLiteral("APPROACH")) ||
           upper.contains(QStringLiteral("DEPARTURE"));
}

QString AtcFrequencyPicks::displayName(const NearbyAtcFrequency& frequency)
{
    const QString name = frequency.frequency.name.value_or(QString());
    // A name of blanks only also gives way to the airport's identifier. A name that is used is
    // returned untrimmed.
    return name.trimmed().isEmpty() || isGenericName(name) ? frequency.airportDisplayId : name;
}

QString AtcFrequencyPicks::shortLabel(const NearbyAtcFrequency& frequency)
{
    return frequency.frequency.typeAbbreviation();
}

// Expects upper-case text. Abbreviations are tried first, then single words, then pairs, so
// "NORTHEAST" is settled before any splitting.
std::optional<QString> AtcFrequencyPicks::normalizeCompass(const QString& text)
{
    static const QStringList points = {QStringLiteral("N"),  QStringLiteral("NE"), QStringLiteral("E"), QStringLiteral("SE"),
                                       QStringLiteral("S"),  QStringLiteral("SW"), QStringLiteral("W"), QStringLiteral("NW")};
    if (points.contains(text)) {
        return text;
    }
    if (const std::optional<QString> word = atcCompassWord(text)) {
        return word;
    }
    // Both joiners become blanks and the text is split on runs of them: "SOUTH AND WEST" gives
    // SOUTH and WEST, then "SW". Two words with only a blank between them pass as well.
    QString spaced = text;
    spaced.replace(QLatin1Char('&'), QLatin1Char(' '));
    spaced.replace(QStringLiteral("AND"), QStringLiteral(" "));
    const QStringList parts = spaced.trimmed().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (parts.size() != 2) {
        return std::nullopt;
    }
    QString joined;
    for (const QString& part : parts) {
        const std::optional<QString> letter = atcCompassWord(part);
        // Each part must give one letter, so "NORTHEAST AND EAST" is refused instead of becoming
        // "NEE".
        if (!letter || letter->size() != 1) {
            return std::nullopt;
        }
        joined += *letter;
    }
    // The pair is not checked against the eight points: "NORTH AND SOUTH" gives "NS", which has no
    // row in the sector table and so matches no bearing.
    return joined;
}

// Expects a bearing from 0 up to but not including 360 and a trimmed, upper-case sector, as
// matchSector() passes them. Text that fits none of the forms counts as no match.
bool AtcFrequencyPicks::bearingMatchesSector(double bearing, const QString& sector)
{
    static const QRegularExpression range(QStringLiteral("^(\\d{1,3})-(\\d{1,3})$"));
    const QRegularExpressionMatch m = range.match(sector);
    if (m.hasMatch()) {
        const double a = m.captured(1).toDouble();
        const double b = m.captured(2).toDouble();
        // For "270-090" the first number is larger, so either test is enough: 300 and 45 match,
        // 180 does not. For "090-180" both must hold.
        return a <= b ? bearing >= a && bearing <= b : bearing >= a || bearing <= b;
    }
    // Only a bearing is known here, which cannot decide a split by altitude.
    for (const char* split : {"FT", "ABV", "SFC", "BLW"}) {
        if (sector.contains(QLatin1String(split))) {
            return false;
        }
    }
    const std::optional<QString> point = normalizeCompass(sector);
    if (!point) {
        return false;
    }
    for (const AtcCompassSector& s : kCompassSectors) {
        if (*point == QLatin1String(s.point)) {
            // For N (315 to 45), 350 passes the first test and 20 the second; 45 fails both and
            // falls to E and NE.
            if (s.from > s.to) {
                return bearing >= s.from || bearing < s.to;
            }
            return bearing >= s.from && bearing < s.to;
        }
    }
    return false;
}

double AtcFrequencyPicks::bearingFromAirport(LatLng airport, LatLng point)
{
    const double toRad = std::numbers::pi / 180.0;
    const double phi1 = airport.latitude * toRad;
    const double phi2 = point.latitude * toRad;
    const double dLambda = (point.longitude - airport.longitude) * toRad;
    // The great-circle initial course with both arguments divided by cos(phi2). That is positive
    // away from the poles, so the angle is the same.
    const double b = std::atan2(std::sin(dLambda), std::cos(phi1) * std::tan(phi2) - std::sin(phi1) * std::cos(dLambda)) / toRad;
    // atan2 gives -180 to 180. A point due west gives -90, which becomes 270; the last fmod turns
    // 360 into 0.
    return std::fmod(std::fmod(b, 360.0) + 360.0, 360.0);
}

// The list need not be sorted. The result is none when no entry has one of the types.
std::optional<NearbyAtcFrequency> AtcFrequencyPicks::findClosest(const std::vector<NearbyAtcFrequency>& frequencies,
                                                                 const std::set<FrequencyType>& types)
{
    std::optional<NearbyAtcFrequency> best;
    for (const NearbyAtcFrequency& f : frequencies) {
        if (types.contains(f.frequency.type) && (!best || f.airportDistanceNm < best->airportDistanceNm)) {
            best = f;
        }
    }
    return best;
}

std::optional<NearbyAtcFrequency> AtcFrequencyPicks::matchSector(const std::vector<NearbyAtcFrequency>& group, LatLng airport, LatLng point)
{
    const double bearing = bearingFromAirport(airport, point);
    // Where sectors overlap, the order within the group decides.
    for (const NearbyAtcFrequency& f : group) {
        if (bearingMatchesSector(bearing, f.frequency.sectorization.value_or(QString()).toUpper().trimmed())) {
            return f;
        }
    }
    return std::nullopt;
}

std::optional<NearbyAtcFrequency> AtcFrequencyPicks::findApproachFrequency(const std::vector<NearbyAtcFrequency>& frequencies, LatLng point)
{
    std::vector<NearbyAtcFrequency> candidates;
    for (const NearbyAtcFrequency& f : frequencies) {
        if ((f.frequency.type == FrequencyType::approach || f.frequency.type == FrequencyType::departure) && f.frequency.frequency < 200.0) {
            candidates.push_back(f);
        }
    }
    if (candidates.empty()) {
        return std::nullopt;
    }
    std::vector<std::vector<NearbyAtcFrequency>> groups;
    for (const NearbyAtcFrequency& f : candidates) {
        // Entries without a sector stay out of the groups but remain candidates for the nearest
        // pick at the end.
        if (!f.frequency.sectorization || f.frequency.sectorization->trimmed().isEmpty()) {
            continue;
        }
        // front() is valid because a group is created with its first entry.
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.front().airportDisplayId == f.airportDisplayId; });
        if (group == groups.end()) {
            groups.push_back({f});
        } else {
            group->push_back(f);
        }
    }
    // The first entry's distance and location stand for its whole group.
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.front().airportDistanceNm < b.front().airportDistanceNm; });
    // A sector match beats distance: a matching sector at an airport 30 nm away wins over an entry
    // without a sector at 5 nm.
    for (const auto& group : groups) {
        if (std::optional<NearbyAtcFrequency> match = matchSector(group, group.front().location, point)) {
            return match;
        }
    }
    return findClosest(candidates, {FrequencyType::approach, FrequencyType::departure});
}

std::optional<NearbyAtcFrequency> AtcFrequencyPicks::findCenterFrequency(const std::vector<NearbyAtcFrequency>& frequencies)
{
    return findClosest(frequencies, {FrequencyType::center});
}

} // namespace qm
