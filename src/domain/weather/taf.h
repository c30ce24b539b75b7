#pragma once

#include "core/utils/lat_lng.h"
#include "domain/weather/taf_forecast.h"
#include "domain/common/lenient_json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace qm {

// One terminal aerodrome forecast of one station: a validity window and its change groups in the
// order sent. resolveTafPeriods() gives the conditions in force during each group.
struct Taf {
    QString stationId;
    QString rawText;
    QDateTime issueTime;
    std::optional<QDateTime> bulletinTime;
    QDateTime validFrom;
    QDateTime validTo;
    LatLng location;
    std::optional<double> elevationM;
    std::vector<TafForecast> forecasts;
    std::optional<QString> remarks;

    // The item format of the weather API's TAF answers, strictly typed: a missing or unreadable
    // "issueTime", "validFrom" or "validTo", a value of the wrong JSON kind, or a bad change group
    // throws JsonFormatError. A time without a zone is local time.
    static Taf fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    // Day of month and hour of the validity start and end: "5/12 - 6/12Z".
    QString validityDescription() const;

    bool operator==(const Taf&) const = default;
};

} // namespace qm
