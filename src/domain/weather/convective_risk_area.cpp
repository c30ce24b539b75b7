/*
 * Converts one risk area to and from JSON, writing the risk as its stored code.
 */
#include "domain/weather/convective_risk_area.h"

#include "domain/common/geo_json_geometry.h"
#include "domain/common/json_fields.h"

namespace qm {

ConvectiveRiskArea ConvectiveRiskArea::fromJson(const QJsonObject& json)
{
    const JsonFields fields(json);
    return ConvectiveRiskArea{
        .risk = convectiveRiskFromString(fields.textForm(QStringLiteral("risk"))),
        .label = fields.textForm(QStringLiteral("label")),
        .geometry = GeoJsonGeometry::read(fields.value(QStringLiteral("geometry")), QStringLiteral("geometry")).value_or(QJsonObject()),
    };
}

QJsonObject ConvectiveRiskArea::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("risk"), storedText(risk));
    insertIfPresent(json, QStringLiteral("label"), label);
    // Written even when empty, unlike the label: an area read without a geometry holds an empty
    // object, not a missing value.
    json.insert(QStringLiteral("geometry"), geometry);
    return json;
}

} // namespace qm
