/*
 * Serves the pilot's settings, scratchpads and own waypoints. Preferences and the single old pad
 * are one record per user, changed by merging. Pads and waypoints are many records, written by
 * client id, where the later edit wins by the device's "updatedAt". Removing a pad by client id
 * deletes its row, while a waypoint is kept and marked as deleted, and that mark takes part in the
 * comparison with later writes.
 */
#include "backend/personal_functions.h"

#include "backend/backend_args.h"
#include "backend/record_functions.h"

namespace qm::services {
namespace {

using namespace record_functions;

const QString kPreferences = QStringLiteral("preferences");
const QString kLegacyPad = QStringLiteral("scratchpad");
const QString kPads = QStringLiteral("scratchpads");
const QString kWaypoints = QStringLiteral("userWaypoints");
// The edit time inside the fields, sent by the device or set by updatePad. It is separate from the
// store's own updated_at column, which holds the time of the call that last wrote the row.
const QString kUpdatedAt = QStringLiteral("updatedAt");

// Answers null while the user has no record of the family, which is the normal state before the
// first update and after a reset.
QJsonValue singleDocument(BackendCall& call, const QString& family)
{
    validateArgs(call.args, {});
    const std::optional<StoredRecord> record = call.store.single(call.userId, family);
    return record ? QJsonValue(RecordStore::document(*record)) : QJsonValue(QJsonValue::Null);
}

// The given fields written over the user's one record of the family, made when missing.
void mergeSingle(BackendCall& call, const QString& family, const QJsonObject& changes)
{
    if (const std::optional<StoredRecord> record = call.store.single(call.userId, family)) {
        call.store.replaceFields(*record, merged(record->fields, changes), call.nowMs);
    } else {
        // The first update creates the record with just the fields it sent; later ones add to it
        // or overwrite.
        call.store.insert(call.userId, family, std::nullopt, changes, call.nowMs);
    }
}

// All settings are optional, so the app can send one alone. The texts, such as the units, are not
// compared with a list of known values here.
const ArgSchema& preferencesSchema()
{
    static const ArgSchema schema = {
        optional("distanceUnits", ArgType::text),   optional("altitudeUnits", ArgType::text),
        optional("speedUnits", ArgType::text),      optional("temperatureUnits", ArgType::text),
        optional("timeDisplay", ArgType::text),     optional("flightReviewDate", ArgType::number),
        optional("medicalDate", ArgType::number),   optional("medicalValidityMonths", ArgType::number),
    };
    return schema;
}

const ArgSchema& legacyPadSchema()
{
    static const ArgSchema schema = {required("content", ArgType::text), optional("updatedAt", ArgType::number)};
    return schema;
}

// The edit time is required, unlike in the old pad's schema, because upsertByClientId decides by
// it. A field added here is stored without further changes.
const ArgSchema& padUpsertSchema()
{
    static const ArgSchema schema = {required("clientId", ArgType::text), required("name", ArgType::text),
                                     required("template", ArgType::text), required("content", ArgType::text),
                                     required("updatedAt", ArgType::number)};
    return schema;
}

const ArgSchema& waypointUpsertSchema()
{
    static const ArgSchema schema = {required("clientId", ArgType::text), required("name", ArgType::text),
                                     required("lat", ArgType::number),      required("lng", ArgType::number),
                                     optional("note", ArgType::text),       required("updatedAt", ArgType::number)};
    return schema;
}

// The time a stored record was last changed on a device (its tombstone's time if it was deleted).
double lastChange(const StoredRecord& record)
{
    // A record without an edit time counts as changed at 0, so a dated write goes through.
    const double edited = record.fields.value(kUpdatedAt).toDouble();
    // A deletion counts as a change. With an edit at 100 and a deletion at 250 the result is 250:
    // a write from 200 that arrives late can't bring the waypoint back, one from 300 can.
    return record.deletedAt ? std::max(edited, static_cast<double>(*record.deletedAt)) : edited;
}

// Upserts by the device's client id; a write older than the stored record's last change (an
// operation that waited in an offline queue) leaves the newer one in place. Answers the id.
QJsonValue upsertByClientId(BackendCall& call, const QString& family, const ArgSchema& schema)
{
    validateArgs(call.args, schema);
    const QString clientId = textArg(call.args, "clientId");
    const QJsonObject fields = schemaFields(call.args, schema, {"clientId"});
    // The search finds deleted records too. It has to, since the client id of a deleted waypoint
    // is still taken and an insert under it would break the store's unique index.
    if (const std::optional<StoredRecord> existing = call.store.byClientId(call.userId, family, clientId)) {
        // Equal times pass, so the same write sent twice is simply applied twice with the same
        // result.
        if (fields.value(kUpdatedAt).toDouble() >= lastChange(*existing)) {
            // Replaces all fields and also clears the deletion mark, which is how a newer edit
            // revives a deleted waypoint.
            call.store.replaceFields(*existing, fields, call.nowMs);
        }
        // The id is answered even when the write was too old to be applied, so the device can't
        // see from the answer that its version lost.
        return existing->id;
    }
    return call.store.insert(call.userId, family, clientId, fields, call.nowMs);
}

// Changes a pad by its stored id and, unlike the upsert, without comparing times: the call itself
// counts as the latest edit.
QJsonValue updatePad(BackendCall& call)
{
    validateArgs(call.args, {required("id", ArgType::text), required("name", ArgType::text), required("content", ArgType::text)});
    const StoredRecord pad = own(call, kPads, textArg(call.args, "id"), QStringLiteral("Scratchpad not found"));
    // The second schema leaves out "id", so that it isn't stored as a field of the pad. Name and
    // content are certain to be there, as the check above requires them.
    QJsonObject fields = merged(pad.fields, schemaFields(call.args, {optional("name", ArgType::text), optional("content", ArgType::text)}));
    // Moves the edit time to this call. Otherwise an upsert older than this change, but newer than
    // the previous edit, would still overwrite it.
    fields.insert(kUpdatedAt, call.nowMs);
    call.store.replaceFields(pad, fields, call.nowMs);
    return QJsonValue::Null;
}

// Deletes the row or, with keepTombstone, marks it and leaves it in place. An unknown client id
// answers null without an error, so a removal may be repeated.
QJsonValue removeFromFamilyByClientId(BackendCall& call, const QString& family, bool keepTombstone)
{
    validateArgs(call.args, {required("clientId", ArgType::text)});
    if (const std::optional<StoredRecord> record = call.store.byClientId(call.userId, family, textArg(call.args, "clientId"))) {
        if (!keepTombstone) {
            call.store.remove(*record);
        } else if (!record->deletedAt) {
            // Marked the first time only. If a repeat at 400 moved a deletion from 250 to 400, an
            // edit made at 300 would wrongly count as older than the deletion.
            call.store.markDeleted(*record, call.nowMs);
        }
    }
    return QJsonValue::Null;
}

} // namespace

void PersonalFunctions::registerInto(BackendRegistry& registry)
{
    registry.addQuery(QStringLiteral("preferences:get"), [](BackendCall& call) { return singleDocument(call, kPreferences); });
    registry.addMutation(QStringLiteral("preferences:update"), [](BackendCall& call) -> QJsonValue {
        validateArgs(call.args, preferencesSchema());
        // Merged, so settings that weren't sent keep their values.
        mergeSingle(call, kPreferences, schemaFields(call.args, preferencesSchema()));
        return QJsonValue::Null;
    });
    // Without a record the app shows its defaults.
    registry.addMutation(QStringLiteral("preferences:reset"), [](BackendCall& call) -> QJsonValue {
        validateArgs(call.args, {});
        if (const std::optional<StoredRecord> record = call.store.single(call.userId, kPreferences)) {
            // The whole record goes, so the next update starts a new one that holds nothing but
            // what it sends.
            call.store.remove(*record);
        }
        return QJsonValue::Null;
    });

    registry.addQuery(QStringLiteral("scratchpad:get"), [](BackendCall& call) { return singleDocument(call, kLegacyPad); });
    registry.addMutation(QStringLiteral("scratchpad:update"), [](BackendCall& call) -> QJsonValue {
        validateArgs(call.args, legacyPadSchema());
        mergeSingle(call, kLegacyPad, schemaFields(call.args, legacyPadSchema()));
        return QJsonValue::Null;
    });

    registry.addQuery(QStringLiteral("scratchpads:list"), listHandler(kPads));
    registry.addMutation(QStringLiteral("scratchpads:upsert"), [](BackendCall& call) { return upsertByClientId(call, kPads, padUpsertSchema()); });
    registry.addMutation(QStringLiteral("scratchpads:update"), updatePad);
    registry.addMutation(QStringLiteral("scratchpads:remove"), removeByIdHandler(kPads));
    registry.addMutation(QStringLiteral("scratchpads:removeByClientId"), [](BackendCall& call) { return removeFromFamilyByClientId(call, kPads, false); });

    // Deleted waypoints stay listed with "deletedAt", so that every device learns of the deletion.
    registry.addQuery(QStringLiteral("userWaypoints:list"), [](BackendCall& call) -> QJsonValue {
        validateArgs(call.args, {});
        // The last argument asks for deleted records as well; the shared listHandler doesn't pass
        // it, which is why this list has a handler of its own.
        return documents(call.store.list(call.userId, kWaypoints, true));
    });
    registry.addMutation(QStringLiteral("userWaypoints:upsert"), [](BackendCall& call) { return upsertByClientId(call, kWaypoints, waypointUpsertSchema()); });
    registry.addMutation(QStringLiteral("userWaypoints:removeByClientId"), [](BackendCall& call) { return removeFromFamilyByClientId(call, kWaypoints, true); });
}

} // namespace qm::services
