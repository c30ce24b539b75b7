/*
 * Converts route points to and from JSON and gives them a display name. toJson and fromJson rely
 * on the same key names, so a key renamed in one must be renamed in the other. On reading, a
 * missing type, identifier or coordinate gets a default, while the optional fields stay empty.
 */
#include "domain/aviation/waypoint.h"

#include "domain/common/json_writers.h"
#include "domain/common/lenient_json.h"

namespace qm {


WaypointType waypointTypeFromString(const QString& text)
{
    return enumFromStored<WaypointType>(text.toLower()).value_or(WaypointType::coordinate);
}

QJsonObject Waypoint::toJson() const
{
    QJsonObject json;
    // A generic lambda, because the optional fields hold both numbers and text.
    const auto insertIf = [&json](const char* key, const auto& value) { jsonInsertIfPresent(json, QLatin1String(key), value); };
    json.insert(QLatin1String("type"), storedText(type));
    json.insert(QLatin1String("identifier"), identifier);
    json.insert(QLatin1String("lat"), location.latitude);
    json.insert(QLatin1String("lon"), location.longitude);
    insertIf("altitude", altitude);
    insertIf("procedureId", procedureId);
    insertIf("altitudeRestriction", altitudeRestriction);
    insertIf("altitudeDesc", altitudeDesc);
    insertIf("speedRestriction", speedRestriction);
    return json;
}

Waypoint Waypoint::fromJson(const QJsonObject& json)
{
    const auto value = [&json](const char* key) { return json.value(QLatin1String(key)); };
    const std::optional<QString> typeText = lenient_json::asText(value("type"));
    // The initializers must follow the order in which the struct declares its fields. An object
    // without "lat" and "lon" yields a point at 0, 0 and does not fail.
    return Waypoint{
        .type = typeText ? waypointTypeFromString(*typeText) : WaypointType::coordinate,
        .identifier = lenient_json::asText(value("identifier")).value_or(QString()),
        .location = {lenient_json::asRealOrFail(value("lat"), QStringLiteral("lat")).value_or(0.0),
                     lenient_json::asRealOrFail(value("lon"), QStringLiteral("lon")).value_or(0.0)},
        .altitude = lenient_json::asInt(value("altitude")),
        .procedureId = lenient_json::asText(value("procedureId")),
        .altitudeRestriction = lenient_json::asInt(value("altitudeRestriction")),
        .altitudeDesc = lenient_json::asText(value("altitudeDesc")),
        .speedRestriction = lenient_json::asInt(value("speedRestriction")),
    };
}

QString Waypoint::displayName() const
{
    // The identifier is ignored here even when it is set. Two decimals of latitude are steps of
    // about 0.6 nautical miles, so the text is too coarse to be read back as a position.
    if (type == WaypointType::coordinate) {
        return QString::number(location.latitude, 'f', 2) + QLatin1String(", ") + QString::number(location.longitude, 'f', 2);
    }
    return identifier;
}

Waypoint Waypoint::copyWith(std::optional<int> newAltitude) const
{
    Waypoint copy = *this;
    // Passing nullopt cannot clear an altitude; a caller that wants none must reset the field on
    // the copy.
    if (newAltitude) {
        copy.altitude = newAltitude;
    }
    return copy;
}

} // namespace qm
