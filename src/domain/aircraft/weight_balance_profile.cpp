#include "domain/aircraft/weight_balance_profile.h"

#include "domain/common/json_fields.h"
#include "domain/common/lenient_json.h"

#include <QJsonArray>

namespace qm {
namespace {

using namespace lenient_json;

double realOrZero(const QJsonObject& json, const char* key)
{
    return asReal(json.value(QLatin1String(key))).value_or(0.0);
}

QString textOrEmpty(const QJsonObject& json, const char* key)
{
    return asText(json.value(QLatin1String(key))).value_or(QString());
}

QDateTime readTime(const QJsonObject& json, const QString& key, qint64 nowMs)
{
    const EpochMs read = readEpochMs(json.value(key));
    if (read.outOfRange) {
        throw JsonFormatError(QStringLiteral("\"%1\" is outside the range of times").arg(key));
    }
    return utcFromMs(read.ms.value_or(nowMs));
}

} // namespace

WBStation WBStation::fromJson(const QJsonObject& json)
{
    WBStation s;
    s.name = textOrEmpty(json, "name");
    s.armInches = realOrZero(json, "armInches");
    s.maxWeightLbs = realOrZero(json, "maxWeightLbs");
    s.isFuelStation = isTrue(json.value(QStringLiteral("isFuelStation")));
    return s;
}

QJsonObject WBStation::toJson() const
{
    return QJsonObject{
        {QStringLiteral("name"), name},
        {QStringLiteral("armInches"), armInches},
        {QStringLiteral("maxWeightLbs"), maxWeightLbs},
        {QStringLiteral("isFuelStation"), isFuelStation},
    };
}

CGEnvelopePoint CGEnvelopePoint::fromJson(const QJsonObject& json)
{
    return CGEnvelopePoint{realOrZero(json, "weightLbs"), realOrZero(json, "armInches")};
}

QJsonObject CGEnvelopePoint::toJson() const
{
    return QJsonObject{{QStringLiteral("weightLbs"), weightLbs}, {QStringLiteral("armInches"), armInches}};
}

WeightBalanceProfile WeightBalanceProfile::fromJson(const QJsonObject& json, qint64 nowMs)
{
    WeightBalanceProfile p;
    p.id = recordId(json).value_or(QString());
    p.aircraftId = textOrEmpty(json, "aircraftId");
    p.name = textOrEmpty(json, "name");
    p.emptyWeightLbs = realOrZero(json, "emptyWeightLbs");
    p.emptyWeightArm = realOrZero(json, "emptyWeightArm");
    p.maxGrossWeightLbs = realOrZero(json, "maxGrossWeightLbs");
    const QString stationsKey = QStringLiteral("stations");
    for (const QJsonObject& station : objectList(json.value(stationsKey), stationsKey)) {
        p.stations.push_back(WBStation::fromJson(station));
    }
    const QString envelopeKey = QStringLiteral("envelope");
    for (const QJsonObject& point : objectList(json.value(envelopeKey), envelopeKey)) {
        p.envelope.push_back(CGEnvelopePoint::fromJson(point));
    }
    p.createdAt = readTime(json, QStringLiteral("createdAt"), nowMs);
    p.updatedAt = readTime(json, QStringLiteral("updatedAt"), nowMs);
    return p;
}

QJsonObject WeightBalanceProfile::toJson() const
{
    QJsonObject json{
        {QStringLiteral("id"), id},
        {QStringLiteral("aircraftId"), aircraftId},
        {QStringLiteral("name"), name},
        {QStringLiteral("emptyWeightLbs"), emptyWeightLbs},
        {QStringLiteral("emptyWeightArm"), emptyWeightArm},
        {QStringLiteral("maxGrossWeightLbs"), maxGrossWeightLbs},
        {QStringLiteral("createdAt"), createdAt.toMSecsSinceEpoch()},
        {QStringLiteral("updatedAt"), updatedAt.toMSecsSinceEpoch()},
    };
    if (!stations.empty()) {
        json.insert(QStringLiteral("stations"), toJsonArray(stations));
    }
    if (!envelope.empty()) {
        json.insert(QStringLiteral("envelope"), toJsonArray(envelope));
    }
    return json;
}

WeightBalanceProfile WeightBalanceProfile::copyWith(const QString& id) const
{
    WeightBalanceProfile copy = *this;
    copy.id = id;
    return copy;
}

} // namespace qm
