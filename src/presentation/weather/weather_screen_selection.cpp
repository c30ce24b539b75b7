#include "presentation/weather/weather_screen_selection.h"

#include "domain/common/geo_json_geometry.h"
#include "domain/common/geodesy.h"
#include "domain/navigation/nearest_ranking.h"

#include <QJsonArray>

#include <algorithm>

namespace qm {

std::vector<Metar> WeatherScreenSelection::filteredMetars(const WeatherState& state, bool searchMode, const QStringList& searched)
{
    std::vector<Metar> sorted = state.sortedMetars();
    if (!searchMode) {
        return sorted;
    }
    std::vector<Metar> found;
    std::vector<Metar> others;
    for (Metar& metar : sorted) {
        (searched.contains(metar.stationId.toUpper()) ? found : others).push_back(std::move(metar));
    }
    if (!found.empty()) {
        others = NearestRanking::sortByDistance<Metar>(std::move(others), found.front().location,
                                                       [](const Metar& m) { return m.location; });
    }
    found.insert(found.end(), std::make_move_iterator(others.begin()), std::make_move_iterator(others.end()));
    return found;
}

std::vector<std::pair<QString, Taf>> WeatherScreenSelection::filteredTafs(const WeatherState& state, bool searchMode,
                                                                          const QStringList& searched)
{
    std::vector<std::pair<QString, Taf>> out;
    if (!searchMode) {
        for (Taf& taf : state.sortedTafs()) {
            const QString key = taf.stationId.toUpper();
            out.emplace_back(key, std::move(taf));
        }
        return out;
    }
    for (const QString& id : searched) {
        if (const Taf* taf = state.tafs.find(id)) {
            out.emplace_back(id, *taf);
        }
    }
    const bool anyFound = !out.empty();
    std::vector<std::pair<QString, Taf>> others;
    for (const auto& [key, taf] : state.tafs) {
        if (!searched.contains(key)) {
            others.emplace_back(key, taf);
        }
    }
    if (anyFound) {
        others = NearestRanking::sortByDistance<std::pair<QString, Taf>>(
            std::move(others), out.front().second.location, [](const std::pair<QString, Taf>& e) { return e.second.location; });
    }
    out.insert(out.end(), std::make_move_iterator(others.begin()), std::make_move_iterator(others.end()));
    return out;
}

std::vector<Sigmet> WeatherScreenSelection::filteredSigmets(const WeatherState& state, const LocationState& location)
{
    std::vector<Sigmet> out;
    if (state.sigmets.empty() || location.status != LocationStatus::tracking || !location.position) {
        return out;
    }
    for (const Sigmet& sigmet : state.sigmets) {
        if (!sigmet.geometry || !isPointInSigmetGeometry(*location.position, *sigmet.geometry)) {
            continue;
        }
        if (isSurfaceBasedHazard(sigmet.hazard) || sigmet.altitudeLowFt || sigmet.altitudeHighFt) {
            out.push_back(sigmet);
        }
    }
    return out;
}

bool WeatherScreenSelection::isSurfaceBasedHazard(const QString& hazard)
{
    const QString h = hazard.toUpper();
    for (const char* word : {"IFR", "SFC_WND", "LLWS", "VIS"}) {
        if (h.contains(QLatin1String(word))) {
            return true;
        }
    }
    return false;
}

bool WeatherScreenSelection::isPointInSigmetGeometry(LatLng point, const QJsonObject& geometry)
{
    if (!geometry.contains(QStringLiteral("type")) || !geometry.contains(QStringLiteral("coordinates"))) {
        return false;
    }
    const QString type = geometry.value(QStringLiteral("type")).toString();
    const QJsonArray coordinates = geometry.value(QStringLiteral("coordinates")).toArray();
    // The outline only: a point in a hole still counts as under the advisory.
    const auto outlineContains = [&point](const QJsonArray& polygon) {
        return !polygon.isEmpty() && polygon.at(0).isArray() && GeoJsonGeometry::ringContains(polygon.at(0).toArray(), point);
    };
    if (type == QLatin1String("Polygon")) {
        return outlineContains(coordinates);
    }
    if (type == QLatin1String("MultiPolygon")) {
        for (const QJsonValue& member : coordinates) {
            if (member.isArray() && outlineContains(member.toArray())) {
                return true;
            }
        }
    }
    return false;
}

std::optional<WeatherScreenSelection::NearestTaf> WeatherScreenSelection::findNearestTaf(const StationMap<Taf>& tafs,
                                                                                       const QString& excludedKey, LatLng position)
{
    std::optional<NearestTaf> best;
    for (const auto& [key, taf] : tafs) {
        if (key == excludedKey) {
            continue;
        }
        double d = 0;
        try {
            d = Geodesy::distanceNm(position, taf.location);
        } catch (const GeodesyError&) {
            // Nearly antipodal: certainly not within 50 NM.
            continue;
        }
        if (d <= kNearestTafRadiusNm && (!best || d < best->distanceNm)) {
            best = NearestTaf{taf, d};
        }
    }
    return best;
}

double WeatherScreenSelection::detailsSheetHeight(bool hasTaf, bool hasWinds)
{
    const double height = (hasTaf ? 0.6 : 0.4) + (hasWinds ? 0.15 : 0.0);
    return std::clamp(height, 0.4, 0.85);
}

} // namespace qm
