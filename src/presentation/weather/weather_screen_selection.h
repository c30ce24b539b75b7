#pragma once

#include "presentation/location/location_state.h"
#include "presentation/weather/weather_state.h"

#include <QJsonObject>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace qm {

// What the weather screen lists, chosen from the holder's state, the search and the pilot's
// position: pure functions, recomputed at every rebuild.
class WeatherScreenSelection {
public:
    // Outside search: sortedMetars. In search: the searched stations (in sortedMetars' order),
    // then the rest nearest first from the first searched station found.
    static std::vector<Metar> filteredMetars(const WeatherState& state, bool searchMode, const QStringList& searched);
    // Outside search: sortedTafs under their upper-case stations. In search: the searched ones in
    // the order typed, then the others in map order, nearest first from the first searched TAF
    // when one was found.
    static std::vector<std::pair<QString, Taf>> filteredTafs(const WeatherState& state, bool searchMode, const QStringList& searched);
    // The advisories over a tracked position: inside the area, and surface-based or with an
    // altitude.
    static std::vector<Sigmet> filteredSigmets(const WeatherState& state, const LocationState& location);
    // The hazard code, upper-cased, contains IFR, SFC_WND, LLWS or VIS.
    static bool isSurfaceBasedHazard(const QString& hazard);
    // Polygon (outer ring only: holes ignored) or MultiPolygon (any member).
    static bool isPointInSigmetGeometry(LatLng point, const QJsonObject& geometry);
    struct NearestTaf {
        Taf taf;
        double distanceNm = 0;
    };
    // The nearest other held TAF within 50 NM (geodesic), or none.
    static std::optional<NearestTaf> findNearestTaf(const StationMap<Taf>& tafs, const QString& excludedKey, LatLng position);
    // The station sheet's first height: 0.4 without a TAF, 0.6 with one, 0.15 more with winds.
    static double detailsSheetHeight(bool hasTaf, bool hasWinds);

    static constexpr double kNearestTafRadiusNm = 50.0;
};

} // namespace qm
