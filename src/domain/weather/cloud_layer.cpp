/*
 * Reads a cloud layer from JSON, writes it back and turns it into METAR-style text, with an absent
 * height or type staying absent throughout.
 */
#include "domain/weather/cloud_layer.h"

#include "domain/common/json_fields.h"

#include <cmath>

namespace qm {

CloudLayer CloudLayer::fromJson(const QJsonObject& json)
{
    const JsonFields fields(json);
    return CloudLayer{
        .coverage = fields.textForm(QStringLiteral("coverage")).value_or(QString()),
        .altitudeFt = fields.lenientInt(QStringLiteral("altitudeFt")),
        .cloudType = fields.textForm(QStringLiteral("cloudType")),
    };
}

QJsonObject CloudLayer::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("coverage"), coverage);
    // A missing height or type leaves its key out rather than writing null or 0, so it stays
    // distinct from a layer at 0 ft.
    if (altitudeFt) {
        json.insert(QStringLiteral("altitudeFt"), *altitudeFt);
    }
    if (cloudType) {
        json.insert(QStringLiteral("cloudType"), *cloudType);
    }
    return json;
}

bool CloudLayer::isCeiling() const
{
    return coverage == QLatin1String("BKN") || coverage == QLatin1String("OVC");
}

QString CloudLayer::description() const
{
    QString text = coverage;
    // Dividing by 100.0 keeps the fraction for rounding: 2450 ft gives 24.5, then 25, printed as
    // 025.
    if (altitudeFt) {
        // Halves round away from zero, as std::round does.
        const auto hundreds = static_cast<long long>(std::round(*altitudeFt / 100.0));
        text += QString::number(hundreds).rightJustified(3, QLatin1Char('0'));
    }
    if (cloudType) {
        text += QLatin1Char(' ') + *cloudType;
    }
    return text;
}

} // namespace qm
