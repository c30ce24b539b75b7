#include "backend/aircraft_functions.h"

#include "backend/backend_args.h"
#include "backend/record_functions.h"

namespace qm::services {
namespace {

using namespace record_functions;

const QString kAircraft = QStringLiteral("aircraft");
const QString kWeightBalance = QStringLiteral("weightBalance");
const QString kAircraftNotFound = QStringLiteral("Aircraft not found");

// Every field of an aircraft; `required` is what a create must give.
ArgSchema aircraftSchema(bool forCreate)
{
    const bool must = forCreate;
    ArgSchema schema;
    if (!forCreate) {
        schema.push_back(required("id", ArgType::text));
    }
    schema.push_back({QLatin1StringView("tailNumber"), ArgType::text, must});
    schema.push_back({QLatin1StringView("type"), ArgType::text, must});
    schema.push_back(optional("year", ArgType::number));
    for (const char* figure : {"cruiseSpeedKts", "fuelBurnGph", "usableFuelGal", "emptyWeightLbs", "maxGrossWeightLbs"}) {
        schema.push_back({QLatin1StringView(figure), ArgType::number, must});
    }
    for (const char* figure : {"climbRateFpm", "climbSpeedKias", "climbFuelBurnGph", "descentRateFpm", "descentSpeedKias",
                               "descentFuelBurnGph", "taxiFuelGal", "bestGlideSpeedKias", "vr", "vx", "vy", "va", "vfe", "vno", "vne"}) {
        schema.push_back(optional(figure, ArgType::number));
    }
    schema.push_back(optional("performanceProfiles", ArgType::objectList));
    for (const char* flag : {"hasGps", "hasAutopilot", "hasAdsb"}) {
        schema.push_back({QLatin1StringView(flag), ArgType::boolean, must});
    }
    schema.push_back({QLatin1StringView("equipmentSuffix"), ArgType::text, must});
    schema.push_back({QLatin1StringView("isDefault"), ArgType::boolean, must});
    return schema;
}

const ArgSchema& aircraftCreateSchema()
{
    static const ArgSchema schema = aircraftSchema(true);
    return schema;
}

const ArgSchema& aircraftUpdateSchema()
{
    static const ArgSchema schema = aircraftSchema(false);
    return schema;
}

// One default aircraft per pilot: a new default takes the flag from the others.
void clearOtherDefaults(BackendCall& call, const QString& keptId)
{
    for (const StoredRecord& other : call.store.list(call.userId, kAircraft)) {
        if (other.id != keptId && other.fields.value(QStringLiteral("isDefault")).toBool()) {
            QJsonObject fields = other.fields;
            fields.insert(QStringLiteral("isDefault"), false);
            call.store.replaceFields(other, fields, call.nowMs);
        }
    }
}

QJsonValue createAircraft(BackendCall& call)
{
    validateArgs(call.args, aircraftCreateSchema());
    const QJsonObject fields = schemaFields(call.args, aircraftCreateSchema());
    const QString id = call.store.insert(call.userId, kAircraft, std::nullopt, fields, call.nowMs);
    if (fields.value(QStringLiteral("isDefault")).toBool()) {
        clearOtherDefaults(call, id);
    }
    return id;
}

QJsonValue updateAircraft(BackendCall& call)
{
    validateArgs(call.args, aircraftUpdateSchema());
    const StoredRecord record = own(call, kAircraft, textArg(call.args, "id"), kAircraftNotFound);
    const QJsonObject changes = schemaFields(call.args, aircraftUpdateSchema(), {"id"});
    call.store.replaceFields(record, merged(record.fields, changes), call.nowMs);
    if (changes.value(QStringLiteral("isDefault")).toBool()) {
        clearOtherDefaults(call, record.id);
    }
    return QJsonValue::Null;
}

QJsonValue removeAircraft(BackendCall& call)
{
    validateArgs(call.args, {required("id", ArgType::text)});
    const QString id = textArg(call.args, "id");
    if (call.store.byId(call.userId, kAircraft, id)) {
        // The aircraft's loading profile goes with it.
        std::vector<StoredRecord> profiles;
        for (StoredRecord& profile : call.store.list(call.userId, kWeightBalance)) {
            if (profile.fields.value(QStringLiteral("aircraftId")).toString() == id) {
                profiles.push_back(std::move(profile));
            }
        }
        call.store.removeWhere(call.userId, kWeightBalance, profiles);
    }
    return removeOwn(call, kAircraft, id);
}

const ArgSchema& weightBalanceSchema()
{
    static const ArgSchema schema = {
        optional("id", ArgType::text),           required("aircraftId", ArgType::text),
        required("name", ArgType::text),         required("emptyWeightLbs", ArgType::number),
        required("emptyWeightArm", ArgType::number), required("maxGrossWeightLbs", ArgType::number),
        required("stations", ArgType::objectList),   required("envelope", ArgType::objectList),
    };
    return schema;
}

std::optional<StoredRecord> profileOfAircraft(BackendCall& call, const QString& aircraftId)
{
    for (StoredRecord& profile : call.store.list(call.userId, kWeightBalance)) {
        if (profile.fields.value(QStringLiteral("aircraftId")).toString() == aircraftId) {
            return std::move(profile);
        }
    }
    return std::nullopt;
}

QJsonValue getWeightBalance(BackendCall& call)
{
    validateArgs(call.args, {required("aircraftId", ArgType::text)});
    const std::optional<StoredRecord> profile = profileOfAircraft(call, textArg(call.args, "aircraftId"));
    return profile ? QJsonValue(RecordStore::document(*profile)) : QJsonValue(QJsonValue::Null);
}

// Saves by the profile's server id when it is one of the pilot's, else the aircraft's profile:
// a save queued offline under a local id lands on the same profile when it is sent again.
QJsonValue saveWeightBalance(BackendCall& call)
{
    validateArgs(call.args, weightBalanceSchema());
    const QJsonObject fields = schemaFields(call.args, weightBalanceSchema(), {"id"});
    std::optional<StoredRecord> existing;
    if (const std::optional<QString> id = optTextArg(call.args, "id")) {
        existing = call.store.byId(call.userId, kWeightBalance, *id);
    }
    if (!existing) {
        existing = profileOfAircraft(call, textArg(call.args, "aircraftId"));
    }
    if (existing) {
        call.store.replaceFields(*existing, fields, call.nowMs);
        return existing->id;
    }
    return call.store.insert(call.userId, kWeightBalance, std::nullopt, fields, call.nowMs);
}

} // namespace

void AircraftFunctions::registerInto(BackendRegistry& registry)
{
    registry.addQuery(QStringLiteral("aircraft:list"), listHandler(kAircraft));
    registry.addMutation(QStringLiteral("aircraft:create"), createAircraft);
    registry.addMutation(QStringLiteral("aircraft:update"), updateAircraft);
    registry.addMutation(QStringLiteral("aircraft:remove"), removeAircraft);
    registry.addQuery(QStringLiteral("weightBalance:get"), getWeightBalance);
    registry.addMutation(QStringLiteral("weightBalance:save"), saveWeightBalance);
    registry.addMutation(QStringLiteral("weightBalance:remove"), removeByIdHandler(kWeightBalance));
}

} // namespace qm::services
