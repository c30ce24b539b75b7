#pragma once

#include "core/database/row.h"
#include "core/utils/clock.h"
#include "core/utils/lat_lng.h"
#include "domain/weather/winds_aloft_level.h"
#include "domain/common/lenient_json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace qm {

// The winds-aloft forecast of one station for one forecast period.
struct WindsAloftForecast {
    QString stationId;
    LatLng location;
    QDateTime validTime;
    QDateTime basedOn;
    // In the order sent, not necessarily by altitude.
    std::vector<WindsAloftLevel> levels;
    // With the station, keys the caches.
    std::optional<QString> forecastPeriod;
    // The window in which the forecast is to be used, UTC.
    std::optional<QDateTime> validFrom;
    std::optional<QDateTime> validTo;

    // The item format of the weather API's winds answers. Absent "validTime" and "basedOn" are the
    // clock's current local time; an unreadable one throws JsonFormatError, as do "levels" that is
    // not an array and a level that is not an object. "validFrom" and "validTo" are lenient: text
    // that does not parse gives nullopt. Times without a zone are local time.
    static WindsAloftForecast fromJson(const QJsonObject& json, const Clock& clock);
    QJsonObject toJson() const;

    // A "winds_aloft_cache_v2" row. Throws RowTypeError naming the column.
    static WindsAloftForecast fromMap(const Row& row);
    // The "winds_aloft_cache_v2" columns, with cached_at written from cachedAt on the local clock.
    Row toMap(const QDateTime& cachedAt) const;

    // The wind and temperature at an altitude, interpolated between the two levels around it by
    // the fraction of the altitude between them: speed and temperature linearly, direction along
    // the shorter arc. At or beyond the lowest or highest level that level itself (no
    // extrapolation); at a level's own altitude that level. A light-and-variable level counts as
    // 0 kt with no direction; next to a missing level the result has no direction and the higher
    // speed. Nullopt when there are no levels.
    std::optional<WindsAloftLevel> getWindAtAltitude(int altitudeFt) const;
    // Hour of the valid time and "Z": 18Z.
    QString validTimeDescription() const;

    bool operator==(const WindsAloftForecast&) const = default;
};

} // namespace qm
