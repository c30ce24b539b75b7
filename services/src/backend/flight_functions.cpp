/*
 * Serves the calls on saved flight plans and on detected flights awaiting the pilot's decision.
 * Each handler checks its arguments against a schema first, then reads or writes through the
 * call's record store under the caller's user id. Plans are found by the id the store gave them,
 * pending flights by the client id the app sent. A pending flight's status decides its path:
 * "pending" keeps it in the list, while another status makes it a candidate for cleanup.
 */
#include "backend/flight_functions.h"

#include "backend/backend_args.h"
#include "backend/record_functions.h"

#include <algorithm>

namespace qm::services {
namespace {

using namespace record_functions;

const QString kPlans = QStringLiteral("flightPlans");
const QString kPending = QStringLiteral("pendingFlights");
const QString kStatus = QStringLiteral("status");

// Builds the argument list for both plan calls, so that create and update can't drift apart. The
// third value of an entry says whether it is required: a create must send name, departure,
// destination, waypoints and status, while an update needs the id alone and may send just what
// changed.
ArgSchema planSchema(bool forCreate)
{
    const bool must = forCreate;
    ArgSchema schema;
    if (!forCreate) {
        schema.push_back(required("id", ArgType::text));
    }
    schema.push_back({QLatin1StringView("name"), ArgType::text, must});
    schema.push_back(optional("aircraftId", ArgType::text));
    schema.push_back({QLatin1StringView("departure"), ArgType::text, must});
    schema.push_back({QLatin1StringView("destination"), ArgType::text, must});
    schema.push_back(optional("alternate", ArgType::text));
    schema.push_back({QLatin1StringView("waypoints"), ArgType::objectList, must});
    schema.push_back(optional("departureTime", ArgType::number));
    schema.push_back(optional("cruiseAltitude", ArgType::number));
    schema.push_back(optional("remarks", ArgType::text));
    schema.push_back({QLatin1StringView("status"), ArgType::text, must});
    return schema;
}

const ArgSchema& planCreateSchema()
{
    static const ArgSchema schema = planSchema(true);
    return schema;
}

// Built once, on the first update, and then shared. It serves both to check the arguments and to
// pick the fields to store, so a field added to planSchema reaches both steps.
const ArgSchema& planUpdateSchema()
{
    static const ArgSchema schema = planSchema(false);
    return schema;
}

QJsonValue updatePlan(BackendCall& call)
{
    validateArgs(call.args, planUpdateSchema());
    const StoredRecord record = own(call, kPlans, textArg(call.args, "id"), QStringLiteral("Flight plan not found"));
    // The changes are laid over the stored fields because replaceFields writes the whole set:
    // without merged, an update sending just "remarks" would drop the route. The id finds the
    // record and is kept out of its fields.
    call.store.replaceFields(record, merged(record.fields, schemaFields(call.args, planUpdateSchema(), {"id"})), call.nowMs);
    return QJsonValue::Null;
}

const ArgSchema& pendingSchema()
{
    static const ArgSchema schema = {
        required("clientId", ArgType::text),
        required("departureTime", ArgType::number),
        required("landingTime", ArgType::number),
        optional("departureAirportId", ArgType::text),
        optional("departureAirportName", ArgType::text),
        optional("destinationAirportId", ArgType::text),
        optional("destinationAirportName", ArgType::text),
        required("totalFlightTimeMinutes", ArgType::number),
        optional("flightPlanId", ArgType::text),
        optional("aircraftId", ArgType::text),
        required("source", ArgType::text),
        required("status", ArgType::text),
        optional("trackJson", ArgType::text),
        required("createdAt", ArgType::number),
    };
    return schema;
}

const QStringList& pendingStatuses()
{
    static const QStringList names{QStringLiteral("pending"), QStringLiteral("accepted"), QStringLiteral("dismissed")};
    return names;
}

// The schema can say only that status is text, so the allowed words are checked here. Both calls
// that write a status go through this, and an unknown word throws before anything is stored.
void requireKnownStatus(const QString& status)
{
    if (!pendingStatuses().contains(status)) {
        throw ArgumentValidationError(QStringLiteral("Value does not match validator. Path: .status Value: \"%1\" "
                                                     "Validator: v.union(v.literal(\"pending\"), v.literal(\"accepted\"), v.literal(\"dismissed\"))")
                                          .arg(status));
    }
}

// A flight pushed again (the app may send it more than once) refreshes its data but keeps a
// decision the pilot already took on it.
QJsonValue createPending(BackendCall& call)
{
    validateArgs(call.args, pendingSchema());
    requireKnownStatus(textArg(call.args, "status"));
    // The client id is left out of the fields because the store keeps it in a column of its own,
    // where byClientId looks it up.
    QJsonObject fields = schemaFields(call.args, pendingSchema(), {"clientId"});
    const QString clientId = textArg(call.args, "clientId");
    if (const std::optional<StoredRecord> existing = call.store.byClientId(call.userId, kPending, clientId)) {
        // Must come before replaceFields: a flight stored as "dismissed" and sent again as
        // "pending" stays "dismissed", while its times and track are taken from the new call.
        // Optional fields missing from the new call are dropped, since nothing is merged here.
        fields.insert(kStatus, existing->fields.value(kStatus));
        call.store.replaceFields(*existing, fields, call.nowMs);
        return existing->id;
    }
    return call.store.insert(call.userId, kPending, clientId, fields, call.nowMs);
}

QJsonValue listPending(BackendCall& call)
{
    validateArgs(call.args, {});
    std::vector<StoredRecord> waiting;
    for (StoredRecord& flight : call.store.list(call.userId, kPending)) {
        if (flight.fields.value(kStatus).toString() == QStringLiteral("pending")) {
            // Moving the record out is fine, as the list is a temporary that lives until the loop
            // ends and is not read again.
            waiting.push_back(std::move(flight));
        }
    }
    const auto createdAt = [](const StoredRecord& r) { return r.fields.value(QStringLiteral("createdAt")).toDouble(); };
    // Newest first by the createdAt the app sent, not by the time of storing. Flights with equal
    // times keep the store's order: 10, 30, 30 becomes the first stored 30, the second 30, then
    // 10.
    std::stable_sort(waiting.begin(), waiting.end(), [&](const StoredRecord& a, const StoredRecord& b) { return createdAt(a) > createdAt(b); });
    return documents(waiting);
}

// Changes the status alone and keeps the flight's other fields by starting from a copy of them. A
// decided flight may be set back to "pending" while it is still stored; an unknown client id is an
// error.
QJsonValue updatePendingStatus(BackendCall& call)
{
    validateArgs(call.args, {required("clientId", ArgType::text), required("status", ArgType::text)});
    const QString status = textArg(call.args, "status");
    requireKnownStatus(status);
    const std::optional<StoredRecord> flight = call.store.byClientId(call.userId, kPending, textArg(call.args, "clientId"));
    if (!flight) {
        throw BackendFailure(QStringLiteral("Pending flight not found"));
    }
    QJsonObject fields = flight->fields;
    fields.insert(kStatus, status);
    call.store.replaceFields(*flight, fields, call.nowMs);
    return QJsonValue::Null;
}

// Flights the pilot has logged or dismissed are of no further use.
QJsonValue cleanupPending(BackendCall& call)
{
    validateArgs(call.args, {});
    std::vector<StoredRecord> decided;
    for (StoredRecord& flight : call.store.list(call.userId, kPending)) {
        if (flight.fields.value(kStatus).toString() != QStringLiteral("pending")) {
            decided.push_back(std::move(flight));
        }
    }
    // Answers the number of flights deleted, 0 when none was decided.
    return call.store.removeWhere(call.userId, kPending, decided);
}

} // namespace

void FlightFunctions::registerInto(BackendRegistry& registry)
{
    registry.addQuery(QStringLiteral("flightPlans:list"), listHandler(kPlans));
    registry.addMutation(QStringLiteral("flightPlans:create"), [](BackendCall& call) -> QJsonValue {
        validateArgs(call.args, planCreateSchema());
        // Plans carry no client id, so a create makes a new record and answers its new id, with no
        // search for an earlier one.
        return call.store.insert(call.userId, kPlans, std::nullopt, schemaFields(call.args, planCreateSchema()), call.nowMs);
    });
    registry.addMutation(QStringLiteral("flightPlans:update"), updatePlan);
    registry.addMutation(QStringLiteral("flightPlans:remove"), removeByIdHandler(kPlans));
    registry.addQuery(QStringLiteral("pendingFlights:list"), listPending);
    registry.addMutation(QStringLiteral("pendingFlights:create"), createPending);
    registry.addMutation(QStringLiteral("pendingFlights:updateStatus"), updatePendingStatus);
    registry.addMutation(QStringLiteral("pendingFlights:cleanup"), cleanupPending);
}

} // namespace qm::services
