#include "domain/filing/pilot_profile.h"

#include "domain/common/lenient_json.h"

namespace qm {

QJsonObject PilotProfile::toMap() const
{
    QJsonObject map;
    map.insert(QStringLiteral("id"), id);
    map.insert(QStringLiteral("name"), name);
    map.insert(QStringLiteral("phone"), phone);
    map.insert(QStringLiteral("certificateClass"), certificateClass);
    map.insert(QStringLiteral("instrumentRated"), instrumentRated);
    return map;
}

std::optional<PilotProfile> PilotProfile::fromMap(const QJsonObject& map)
{
    PilotProfile p;
    p.id = lenient_json::asText(map.value(QStringLiteral("id"))).value_or(QString());
    if (p.id.isEmpty()) {
        return std::nullopt;
    }
    p.name = lenient_json::asText(map.value(QStringLiteral("name"))).value_or(QString());
    p.phone = lenient_json::asText(map.value(QStringLiteral("phone"))).value_or(QString());
    p.certificateClass = lenient_json::asText(map.value(QStringLiteral("certificateClass"))).value_or(QString());
    p.instrumentRated = lenient_json::isTrue(map.value(QStringLiteral("instrumentRated")));
    return p;
}

} // namespace qm
