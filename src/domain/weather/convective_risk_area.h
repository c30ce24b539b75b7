#pragma once

#include "domain/weather/convective_risk.h"
#include "domain/common/lenient_json.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace qm {

// One area of a convective outlook: a GeoJSON geometry with its risk level.
struct ConvectiveRiskArea {
    ConvectiveRisk risk = ConvectiveRisk::none;
    std::optional<QString> label;
    // The GeoJSON geometry object as sent; empty when absent.
    QJsonObject geometry;

    // "risk" in text form through convectiveRiskFromString; "label" in text form; "geometry"
    // must be an object when present (JsonFormatError otherwise).
    static ConvectiveRiskArea fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    bool operator==(const ConvectiveRiskArea&) const = default;
};

} // namespace qm
