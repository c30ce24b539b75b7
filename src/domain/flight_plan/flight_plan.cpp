/*
 * Converts saved flight plans to and from their JSON records and makes changed copies of them.
 * fromJson is tolerant of most fields, filling gaps with empty text, a draft status or the
 * caller's current time, but a departure time that cannot be read is an error. toJson writes times
 * as milliseconds since the epoch, a form fromJson reads back.
 */
#include "domain/flight_plan/flight_plan.h"

#include "domain/common/json_fields.h"
#include "domain/common/lenient_json.h"
#include "domain/flight_plan/route_legs.h"

namespace qm {
namespace {

using namespace lenient_json;

QJsonValue read(const QJsonObject& json, const char* key)
{
    // A missing key comes back as undefined, not null, which is why departureTimeFrom tests for
    // both.
    return json.value(QLatin1String(key));
}

// A record time; nowMs stands in when it is absent or unreadable.
QDateTime timeOrNow(const QJsonValue& value, qint64 nowMs)
{
    return utcFromMs(readEpochMs(value).ms.value_or(nowMs));
}

std::optional<QDateTime> departureTimeFrom(const QJsonValue& value)
{
    if (value.isUndefined() || value.isNull()) {
        return std::nullopt;
    }
    const EpochMs ms = readEpochMs(value);
    // Unlike the record times, a bad departure time gets no substitute, since a made-up one would
    // pass for the pilot's own. The dereference below relies on fail throwing and not returning.
    if (!ms.ms) {
        JsonFields::fail(QStringLiteral("\"departureTime\""), QStringLiteral("milliseconds since the epoch"), value);
    }
    return utcFromMs(*ms.ms);
}

} // namespace

FlightPlan FlightPlan::fromJson(const QJsonObject& json, qint64 nowMs)
{
    // A record without a status is taken as a draft; text that is present goes to
    // flightPlanStatusFromString.
    const std::optional<QString> statusText = asText(read(json, "status"));
    return FlightPlan{
        .id = recordId(json).value_or(QString()),
        .name = asText(read(json, "name")).value_or(QString()),
        .aircraftId = asText(read(json, "aircraftId")),
        .departure = asText(read(json, "departure")).value_or(QString()),
        .destination = asText(read(json, "destination")).value_or(QString()),
        .alternate = asText(read(json, "alternate")),
        .waypoints = JsonFields(json).objects(QStringLiteral("waypoints"), [](const QJsonObject& o) { return Waypoint::fromJson(o); }),
        .departureTime = departureTimeFrom(read(json, "departureTime")),
        .cruiseAltitude = asInt(read(json, "cruiseAltitude")),
        .remarks = asText(read(json, "remarks")),
        .status = statusText ? flightPlanStatusFromString(*statusText) : FlightPlanStatus::draft,
        .createdAt = timeOrNow(read(json, "createdAt"), nowMs),
        .updatedAt = timeOrNow(read(json, "updatedAt"), nowMs),
    };
}

QJsonObject FlightPlan::toJson() const
{
    QJsonObject json;
    json.insert(QLatin1String("id"), id);
    json.insert(QLatin1String("name"), name);
    // Optional fields that are not set leave their key out, whereas EditingFlightPlan::toJson
    // writes null for them.
    insertIfPresent(json, QStringLiteral("aircraftId"), aircraftId);
    json.insert(QLatin1String("departure"), departure);
    json.insert(QLatin1String("destination"), destination);
    insertIfPresent(json, QStringLiteral("alternate"), alternate);
    json.insert(QLatin1String("waypoints"), toJsonArray(waypoints));
    if (departureTime) {
        json.insert(QLatin1String("departureTime"), departureTime->toMSecsSinceEpoch());
    }
    insertIfPresent(json, QStringLiteral("cruiseAltitude"), cruiseAltitude);
    insertIfPresent(json, QStringLiteral("remarks"), remarks);
    json.insert(QLatin1String("status"), storedText(status));
    json.insert(QLatin1String("createdAt"), createdAt.toMSecsSinceEpoch());
    json.insert(QLatin1String("updatedAt"), updatedAt.toMSecsSinceEpoch());
    return json;
}

FlightPlan FlightPlan::copyWith(const Changes& changes) const
{
    FlightPlan copy = *this;
    // An empty change means "keep", so an optional field such as the alternate can be replaced
    // here but not cleared.
    const auto replace = [](auto& field, const auto& change) {
        if (change) {
            field = *change;
        }
    };
    replace(copy.name, changes.name);
    replace(copy.aircraftId, changes.aircraftId);
    replace(copy.departure, changes.departure);
    replace(copy.destination, changes.destination);
    replace(copy.alternate, changes.alternate);
    replace(copy.waypoints, changes.waypoints);
    replace(copy.cruiseAltitude, changes.cruiseAltitude);
    replace(copy.remarks, changes.remarks);
    replace(copy.status, changes.status);
    // The update time does not advance by itself; a caller that wants it moved must pass it.
    replace(copy.updatedAt, changes.updatedAt);
    return copy;
}

QString FlightPlan::shortRouteString() const
{
    // No placeholder stands in for an empty airport here, so two empty ends leave just the arrow
    // between its blanks.
    return departure + QStringLiteral(" → ") + destination;
}

double FlightPlan::calculateTotalDistanceNm() const
{
    // EditingFlightPlan uses the same sum, so a plan shows one distance whether saved or being
    // edited.
    return RouteLegs::totalDistanceNm(waypoints);
}

} // namespace qm
