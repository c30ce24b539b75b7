/*
 * Holds the working copy of a flight plan: it moves between cached JSON and the struct, opens from
 * a saved plan, and yields the route texts and performance figures. Edits go through copyWith,
 * which returns a new value and leaves the original alone. calculateStats ties the calculations
 * together: it takes the distance, applies the chosen profile to the aircraft, picks the still-air
 * or wind time, and derives arrival, fuel and the vertical profile from that. Missing inputs lead
 * to a simpler figure or an empty one instead of an error; only reading JSON is strict.
 */
#include "domain/flight_plan/editing_flight_plan.h"

#include "core/utils/iso_date_time.h"
#include "domain/common/finite_figures.h"
#include "domain/flight_plan/flight_profile_calculator.h"
#include "domain/common/json_fields.h"
#include "domain/common/json_writers.h"
#include "domain/flight_plan/route_legs.h"
#include "domain/navigation/wind_calculations.h"

#include <QJsonArray>

namespace qm {
namespace {

// The reserve the summary adds: 45 minutes at the cruise burn.
constexpr double kReserveHours = 0.75;

// A whole number, not a text or a number with a fraction: a real where a whole number belongs is
// a corrupt record, not a value to round.
std::optional<int> strictInteger(const JsonFields& fields, const QString& key)
{
    // Null means no value was set and is accepted; only a value that is present but not whole
    // reaches fail.
    const QJsonValue value = fields.value(key);
    if (value.isNull()) {
        return std::nullopt;
    }
    const std::optional<int> whole = lenient_json::isWholeNumber(value) ? lenient_json::asInt(value) : std::nullopt;
    if (!whole) {
        JsonFields::fail(QLatin1Char('"') + key + QLatin1Char('"'), QStringLiteral("an integer"), value);
    }
    return whole;
}

} // namespace

QJsonObject EditingFlightPlan::toJson() const
{
    QJsonObject json;
    json.insert(QLatin1String("existingId"), jsonOrNull(existingId));
    json.insert(QLatin1String("name"), name);
    json.insert(QLatin1String("aircraftId"), jsonOrNull(aircraftId));
    json.insert(QLatin1String("departure"), departure);
    json.insert(QLatin1String("destination"), destination);
    json.insert(QLatin1String("alternate"), jsonOrNull(alternate));
    json.insert(QLatin1String("waypoints"), toJsonArray(waypoints));
    // A default QJsonValue is null, so the key is written even without a departure time.
    json.insert(QLatin1String("departureTime"), departureTime ? QJsonValue(IsoDateTime::format(*departureTime)) : QJsonValue());
    json.insert(QLatin1String("cruiseAltitude"), jsonOrNull(cruiseAltitude));
    json.insert(QLatin1String("remarks"), jsonOrNull(remarks));
    json.insert(QLatin1String("selectedProfileName"), jsonOrNull(selectedProfileName));
    return json;
}

EditingFlightPlan EditingFlightPlan::fromJson(const QJsonObject& json)
{
    const JsonFields fields(json);
    // A departure time without a zone is read as local, matching how toJson writes a local time.
    // Any other reading would shift the departure by the local offset on each round trip.
    return EditingFlightPlan{
        .existingId = fields.text(QStringLiteral("existingId")),
        .name = fields.text(QStringLiteral("name")).value_or(QString()),
        .aircraftId = fields.text(QStringLiteral("aircraftId")),
        .departure = fields.text(QStringLiteral("departure")).value_or(QString()),
        .destination = fields.text(QStringLiteral("destination")).value_or(QString()),
        .alternate = fields.text(QStringLiteral("alternate")),
        .waypoints = fields.objects(QStringLiteral("waypoints"), [](const QJsonObject& o) { return Waypoint::fromJson(o); }),
        .departureTime = fields.time(QStringLiteral("departureTime"), IsoDateTime::Zoneless::localTime),
        .cruiseAltitude = strictInteger(fields, QStringLiteral("cruiseAltitude")),
        .remarks = fields.text(QStringLiteral("remarks")),
        .selectedProfileName = fields.text(QStringLiteral("selectedProfileName")),
    };
}

EditingFlightPlan EditingFlightPlan::fromFlightPlan(const FlightPlan& plan)
{
    // The saved plan's id becomes existingId, which ties the edit to its record. The plan's status
    // and its created and updated times have no place here and are not carried over.
    return EditingFlightPlan{
        .existingId = plan.id,
        .name = plan.name,
        .aircraftId = plan.aircraftId,
        .departure = plan.departure,
        .destination = plan.destination,
        .alternate = plan.alternate,
        .waypoints = plan.waypoints,
        .departureTime = plan.departureTime,
        .cruiseAltitude = plan.cruiseAltitude,
        .remarks = plan.remarks,
        .selectedProfileName = std::nullopt,
    };
}

EditingFlightPlan EditingFlightPlan::copyWith(const Changes& changes) const
{
    EditingFlightPlan copy = *this;
    // Clearing is tested first, so a set flag wins over a value given beside it. The body is
    // compiled for each field type it is called with, and it calls reset(), so it fits only
    // optional fields.
    const auto replace = [](auto& field, const auto& change, bool clear = false) {
        if (clear) {
            field.reset();
        } else if (change) {
            field = *change;
        }
    };
    // The name, the two airports and the waypoints are plain values without reset(), so they are
    // replaced one by one. Setting one of them to empty takes a change that holds an empty value.
    if (changes.name) {
        copy.name = *changes.name;
    }
    if (changes.departure) {
        copy.departure = *changes.departure;
    }
    if (changes.destination) {
        copy.destination = *changes.destination;
    }
    if (changes.waypoints) {
        copy.waypoints = *changes.waypoints;
    }
    replace(copy.aircraftId, changes.aircraftId, changes.clearAircraftId);
    replace(copy.alternate, changes.alternate, changes.clearAlternate);
    replace(copy.cruiseAltitude, changes.cruiseAltitude, changes.clearCruiseAltitude);
    replace(copy.selectedProfileName, changes.selectedProfileName, changes.clearSelectedProfileName);
    return copy;
}

QString EditingFlightPlan::routeString() const
{
    QStringList tokens;
    tokens.reserve(static_cast<qsizetype>(waypoints.size()) + 2);
    // An empty departure or destination still takes its place in the list, so the joined text then
    // starts or ends with a blank.
    tokens.append(departure);
    for (const Waypoint& waypoint : waypoints) {
        tokens.append(waypoint.type == WaypointType::coordinate ? QStringLiteral("DCT") : waypoint.identifier);
    }
    tokens.append(destination);
    return tokens.join(QLatin1Char(' '));
}

QString EditingFlightPlan::shortRouteString() const
{
    if (departure.isEmpty() && destination.isEmpty()) {
        return QStringLiteral("New Flight Plan");
    }
    const QString missing = QStringLiteral("---");
    return (departure.isEmpty() ? missing : departure) + QStringLiteral(" → ") + (destination.isEmpty() ? missing : destination);
}

bool EditingFlightPlan::canSave() const
{
    // Waypoints are not looked at here: a plan with a name and both airports can be saved while
    // hasValidRoute is still false.
    return !name.isEmpty() && !departure.isEmpty() && !destination.isEmpty();
}

bool EditingFlightPlan::hasValidRoute() const
{
    return waypoints.size() >= 2;
}

double EditingFlightPlan::calculateTotalDistanceNm() const
{
    return RouteLegs::totalDistanceNm(waypoints);
}

std::chrono::minutes EditingFlightPlan::calculateEte(double trueAirspeedKts) const
{
    // The negated comparison also turns away NaN, which a plain "<= 0" test would let through to
    // the division.
    if (!(trueAirspeedKts > 0)) {
        return std::chrono::minutes(0);
    }
    // Nautical miles over knots gives hours: 150 NM at 120 kt is 1.25 hours, or 75 minutes.
    return finite_figures::wholeMinutes(calculateTotalDistanceNm() / trueAirspeedKts);
}

std::chrono::minutes EditingFlightPlan::calculateEteWithWind(const WindsAloftForecast& forecast, double trueAirspeedKts) const
{
    if (!(trueAirspeedKts > 0) || !hasValidRoute()) {
        return std::chrono::minutes(0);
    }
    if (!cruiseAltitude) {
        return calculateEte(trueAirspeedKts);
    }
    // A wind without a direction is either light and variable or unknown; neither can be put
    // into the triangle, so the time is the still-air one.
    const LegWind wind = RouteLegs::forecastWind(forecast, *cruiseAltitude);
    if (!wind.direction || !wind.speed) {
        return calculateEte(trueAirspeedKts);
    }
    // One wind, taken at the cruise altitude, serves the whole route, so ground speed differs
    // between legs only through their courses.
    std::chrono::minutes total{0};
    for (std::size_t i = 0; i + 1 < waypoints.size(); ++i) {
        const LatLng from = waypoints[i].location;
        const LatLng to = waypoints[i + 1].location;
        const double course = RouteLegs::trueCourse(from, to);
        const double groundSpeed = WindCalculations::calculateGroundspeed(course, trueAirspeedKts, *wind.direction, *wind.speed);
        // One leg without progress decides the whole result: the minutes summed so far are dropped
        // and the fixed 999 hours are returned. The negated test catches a NaN ground speed as
        // well.
        if (!(groundSpeed > 0)) {
            return noProgressEte;
        }
        // Each leg is turned into whole minutes before it is added, so over many short legs the
        // total can differ by some minutes from a time worked out on the full distance.
        total += finite_figures::wholeMinutes(RouteLegs::distanceNm(from, to) / groundSpeed);
    }
    return total;
}

FlightStats EditingFlightPlan::calculateStats(const Aircraft* aircraft, const WindsAloftForecast* forecast) const
{
    const double distance = calculateTotalDistanceNm();
    if (!aircraft) {
        FlightStats distanceOnly;
        distanceOnly.totalDistanceNm = distance;
        return distanceOnly;
    }
    // The profile is applied to a copy, so the caller's aircraft keeps its own figures. A selected
    // name the aircraft does not know leaves those figures in use.
    Aircraft flown = *aircraft;
    if (selectedProfileName) {
        if (const std::optional<PerformanceProfile> profile = aircraft->profileByName(*selectedProfileName)) {
            flown = aircraft->applyProfile(*profile);
        }
    }
    const std::chrono::minutes ete = forecast ? calculateEteWithWind(*forecast, flown.cruiseSpeedKts) : calculateEte(flown.cruiseSpeedKts);
    // Winds count as applied only when a wind went into the triangle: a level without a direction
    // (light and variable, or unknown) leaves the time in still air, and the pilot must not read
    // it as wind-corrected.
    bool windsApplied = false;
    // These conditions repeat the ones under which calculateEteWithWind reaches the wind triangle.
    // Change both together, or the flag will disagree with the time shown beside it.
    if (forecast && cruiseAltitude && hasValidRoute() && flown.cruiseSpeedKts > 0) {
        const LegWind wind = RouteLegs::forecastWind(*forecast, *cruiseAltitude);
        windsApplied = wind.direction.has_value() && wind.speed.has_value();
    }
    const double burn = finite_figures::finiteOrZero(flown.fuelBurnGph);
    // With 90 minutes and a burn of 10 gallons per hour, fuel is 15 gallons and the reserve of
    // 0.75 hours brings it to 22.5.
    const double fuel = static_cast<double>(ete.count()) / 60.0 * burn;
    // The arrival time needs a departure time, and the vertical profile needs a distance above
    // zero; otherwise each stays empty. The profile is computed even without a cruise altitude,
    // which is passed on as an empty optional.
    return FlightStats{
        .totalDistanceNm = distance,
        .ete = ete,
        .eta = departureTime ? std::optional<QDateTime>(departureTime->addSecs(std::chrono::seconds(ete).count())) : std::nullopt,
        .fuelGal = fuel,
        .fuelWithReserveGal = fuel + burn * kReserveHours,
        .windsApplied = windsApplied,
        .profile = distance > 0 ? std::optional<FlightProfileResult>(FlightProfileCalculator::compute(flown, cruiseAltitude, distance)) : std::nullopt,
    };
}

} // namespace qm
