#pragma once

#include "domain/weather/cloud_layer.h"
#include "domain/weather/flight_category.h"
#include "domain/common/lenient_json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qm {

// One change group of a TAF: the initial forecast, or an FM, BECMG, TEMPO or probability group.
struct TafForecast {
    QDateTime fromTime;
    QDateTime toTime;
    // As sent ("FM...", "BECMG", "TEMPO", ...); null or empty for the initial group.
    std::optional<QString> changeIndicator;
    // Percent, for a probability group.
    std::optional<int> probability;
    std::optional<int> windDirDegrees;
    std::optional<int> windSpeedKt;
    std::optional<int> windGustKt;
    std::optional<int> windShearHeightFt;
    std::optional<int> windShearDirDegrees;
    std::optional<int> windShearSpeedKt;
    std::optional<double> visibilityMi;
    // As sent by the source; the period resolver computes its own.
    std::optional<FlightCategory> flightCategory;
    std::vector<CloudLayer> clouds;
    // "NSW" means no significant weather.
    QStringList weatherPhenomena;

    // Strictly typed: a value of another JSON kind than its key allows, a missing or unreadable
    // "fromTime" or "toTime", or a cloud that is not an object throws JsonFormatError. A time
    // without a zone is local time.
    static TafForecast fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    bool operator==(const TafForecast&) const = default;
};

} // namespace qm
