/*
 * Rates a suggested route against a cruise altitude and a true airspeed. The route is first
 * classed as low, high, both or neither from its source, type and aircraft text; clear conflicts
 * then return early with a reason, and the rest collect points. A missing altitude or speed counts
 * neither for nor against a route.
 */
#include "domain/procedures/route_fit.h"

#include <QRegularExpression>

#include <algorithm>

namespace qm {
namespace {

bool propsOnly(const QString& aircraft) { return aircraft.contains(QLatin1String("PROP")) || aircraft.contains(QLatin1String("SINGLE ENGINE")); }

// Text naming both jets and turboprops is not a restriction to jets, hence the exclusion. The
// search is case-sensitive and relies on the caller's upper-casing.
bool jetsOnly(const QString& aircraft) { return aircraft.contains(QLatin1String("JET")) && !aircraft.contains(QLatin1String("TURBOPROP")); }

} // namespace

std::optional<std::pair<int, int>> parseAltitudeBandFt(const std::optional<QString>& text)
{
    if (!text) {
        return std::nullopt;
    }
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    std::optional<std::pair<int, int>> band;
    auto it = digits.globalMatch(*text);
    while (it.hasNext()) {
        bool ok = false;
        const qlonglong n = it.next().captured().toLongLong(&ok);
        // The conversion itself fails for runs too long for 64 bits; the limit then keeps the cast
        // to int in range.
        if (!ok || n > 10'000'000) {
            continue; // a run of digits no altitude can be
        }
        // So 999 becomes 99900 feet, while 1000 stays 1000.
        const int feet = static_cast<int>(n <= 999 ? n * 100 : n);
        band = band ? std::make_pair(std::min(band->first, feet), std::max(band->second, feet)) : std::make_pair(feet, feet);
    }
    return band;
}

RouteFit rateRouteFit(const SuggestedRoute& route, std::optional<int> altitude, std::optional<double> tas)
{
    const bool fast = tas && *tas >= 250;
    const bool slow = tas && *tas < 250;
    const bool low = altitude && *altitude < 18000;
    const bool high = altitude && *altitude >= 18000;
    const QString aircraft = route.aircraft.value_or(QString()).toUpper();
    const QString& type = route.type;

    const bool lowRoute = route.source == SuggestedRouteSource::tec || type == QLatin1String("L") || type == QLatin1String("SLD");
    const bool highRoute = route.source == SuggestedRouteSource::cdr || type == QLatin1String("H") || type == QLatin1String("HPD") || jetsOnly(aircraft);

    // One fitting value outweighs a conflicting one: 12000 ft at 300 kt is no mismatch, but 12000
    // ft with no speed given is.
    if (highRoute && (slow || low) && !fast && !high) {
        return {RouteFitClass::mismatch, -2, QStringLiteral("Jet route")};
    }
    if (propsOnly(aircraft) && fast) {
        return {RouteFitClass::mismatch, -2, QStringLiteral("Props only")};
    }
    int score = 0;
    if (lowRoute && (low || slow)) {
        score += 2;
    }
    if (highRoute && (high || fast)) {
        score += 2;
    }
    // The band is widened by 4000 ft each way, so "050-090" accepts 1000 to 13000 ft. This single
    // point is enough for a good rating.
    if (const auto band = parseAltitudeBandFt(route.altitude); band && altitude) {
        if (*altitude >= band->first - 4000 && *altitude <= band->second + 4000) {
            score += 1;
        }
    }
    return {score >= 1 ? RouteFitClass::good : RouteFitClass::neutral, score, std::nullopt};
}

} // namespace qm
