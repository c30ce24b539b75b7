#include "domain/aircraft/performance_profile.h"

#include "domain/common/lenient_json.h"

#include <cmath>

namespace qm {
namespace {

double strictNumber(const QJsonObject& json, const QString& key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull()) {
        return 0;
    }
    if (!value.isDouble() || !std::isfinite(value.toDouble())) {
        throw JsonFormatError(QStringLiteral("Performance profile \"%1\" is not a number").arg(key));
    }
    return value.toDouble();
}

} // namespace

PerformanceProfile PerformanceProfile::fromJson(const QJsonObject& json)
{
    PerformanceProfile p;
    p.name = lenient_json::asText(json.value(QStringLiteral("name"))).value_or(QString());
    p.cruiseSpeedKts = strictNumber(json, QStringLiteral("cruiseSpeedKts"));
    p.fuelBurnGph = strictNumber(json, QStringLiteral("fuelBurnGph"));
    p.isDefault = lenient_json::isTrue(json.value(QStringLiteral("isDefault")));
    return p;
}

QJsonObject PerformanceProfile::toJson() const
{
    return QJsonObject{
        {QStringLiteral("name"), name},
        {QStringLiteral("cruiseSpeedKts"), cruiseSpeedKts},
        {QStringLiteral("fuelBurnGph"), fuelBurnGph},
        {QStringLiteral("isDefault"), isDefault},
    };
}

PerformanceProfile PerformanceProfile::copyWith(bool isDefault) const
{
    PerformanceProfile copy = *this;
    copy.isDefault = isDefault;
    return copy;
}

} // namespace qm
