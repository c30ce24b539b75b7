/*
 * Converts one database row into a leg point and a leg point into JSON. Reading goes through
 * lenient converters, then narrows whole numbers to int and folds the altitude codes into five
 * descriptors. A point may lack a position or altitudes; such members stay unset in the record and
 * are left out of the JSON, so a reader can tell absent from zero.
 */
#include "domain/procedures/procedure_waypoint.h"

#include "core/database/row.h"
#include "domain/common/json_writers.h"

#include <limits>

namespace qm {

namespace {

// A lenient whole number that must also fit an int; one that does not is as unreadable as a
// text that spells no number.
std::optional<int> lenientInt(const Row& row, const QString& column)
{
    const std::optional<qint64> value = row.optLenientInteger(column);
    // The range is tested on the 64-bit value, before the cast: 3000000000 gives none here, where
    // a plain cast would yield an unrelated int.
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

} // namespace

AltitudeDescriptor altitudeDescriptorFromString(const std::optional<QString>& text)
{
    // Testing the length first also guards front(), which needs a non-empty string. A code with a
    // second character, even a space as in "+ ", gives none.
    if (!text || text->size() != 1) {
        return AltitudeDescriptor::none;
    }
    switch (text->front().unicode()) {
    case '@':
    case 'G':
    case 'V': return AltitudeDescriptor::at;
    case '+':
    case 'A': return AltitudeDescriptor::atOrAbove;
    case '-':
    case 'B': return AltitudeDescriptor::atOrBelow;
    case 'C': return AltitudeDescriptor::between;
    default: return AltitudeDescriptor::none;
    }
}

ProcedureWaypoint ProcedureWaypoint::fromMap(const Row& row)
{
    // Both coordinates are read (and a bad text in either fails the row) before deciding
    // whether the point has a position.
    const std::optional<double> latitude = row.optLenientReal(QStringLiteral("latitude"));
    const std::optional<double> longitude = row.optLenientReal(QStringLiteral("longitude"));
    // A position needs both coordinates; a row with a latitude alone yields a point without one.
    // Ids and the sequence fall back to 0, while altitudes and the speed limit stay unset, since a
    // 0 there would read as a real restriction.
    return ProcedureWaypoint{
        .id = row.optLenientInteger(QStringLiteral("id")).value_or(0),
        .procedureDbId = row.optLenientInteger(QStringLiteral("procedure_id")).value_or(0),
        .sequence = lenientInt(row, QStringLiteral("sequence")).value_or(0),
        .fixId = row.optTextForm(QStringLiteral("fix_id")),
        .location = latitude && longitude ? std::optional<LatLng>(LatLng{*latitude, *longitude}) : std::nullopt,
        .pathTerm = row.optTextForm(QStringLiteral("path_term")),
        .turnDirection = row.optTextForm(QStringLiteral("turn_direction")),
        .altitudeDesc = altitudeDescriptorFromString(row.optTextForm(QStringLiteral("altitude_desc"))),
        .altitude1 = lenientInt(row, QStringLiteral("altitude1")),
        .altitude2 = lenientInt(row, QStringLiteral("altitude2")),
        .speedLimit = lenientInt(row, QStringLiteral("speed_limit")),
        .waypointDesc = row.optTextForm(QStringLiteral("waypoint_desc")),
        .outboundCourse = row.optLenientReal(QStringLiteral("outbound_course")),
        .inboundCourse = row.optLenientReal(QStringLiteral("inbound_course")),
    };
}

QJsonObject ProcedureWaypoint::toJson() const
{
    QJsonObject json;
    // One generic lambda serves texts, integers and reals alike; it writes into json by reference,
    // so it must not outlive this call.
    const auto insertIf = [&json](const char* key, const auto& value) { jsonInsertIfPresent(json, QLatin1String(key), value); };
    json.insert(QLatin1String("id"), id);
    json.insert(QLatin1String("procedureDbId"), procedureDbId);
    json.insert(QLatin1String("sequence"), sequence);
    insertIf("fixId", fixId);
    // The pair is written as two flat keys, both or neither, under the same names as the columns
    // fromMap reads.
    if (location) {
        json.insert(QLatin1String("latitude"), location->latitude);
        json.insert(QLatin1String("longitude"), location->longitude);
    }
    insertIf("pathTerm", pathTerm);
    insertIf("turnDirection", turnDirection);
    // The code written is the canonical one, not the one read: a row with "+" comes out as "A",
    // and "G" or "V" as "@". altitudeDescriptorFromString maps these back to the same descriptor.
    json.insert(QLatin1String("altitudeDesc"), storedText(altitudeDesc));
    insertIf("altitude1", altitude1);
    insertIf("altitude2", altitude2);
    insertIf("speedLimit", speedLimit);
    insertIf("waypointDesc", waypointDesc);
    insertIf("outboundCourse", outboundCourse);
    insertIf("inboundCourse", inboundCourse);
    return json;
}

} // namespace qm
