/*
 * Serves the pilot's logbook: listing, fetching a track, creating, updating, removing and
 * importing entries. A single create and a batch import share one upsert, which uses the app's
 * client id to tell a new entry from one sent again. Arguments are checked against one of three
 * variants of the same schema before the store is touched. Tracks are stored with the entry's
 * other fields but are read through a call of their own.
 */
#include "backend/logbook_functions.h"

#include "backend/backend_args.h"
#include "backend/record_functions.h"

namespace qm::services {
namespace {

using namespace record_functions;

const QString kLogbook = QStringLiteral("logbook");
const QString kEntryNotFound = QStringLiteral("Logbook entry not found");
// Must match the name in entrySchema, as that is the key under which the track is stored.
const QString kTrackJson = QStringLiteral("trackJson");

// Which call the schema is for. A create may leave the client id out, a batch entry must have one
// because the results are matched by it, and an update names the stored id instead.
enum class EntryArgs { create, update, batch };

// An entry's fields; a create names every always-sent one, an update any of them.
ArgSchema entrySchema(EntryArgs kind)
{
    // True for create and batch. For example "date" is required in both, but optional in an
    // update, where a missing field means "leave as it is".
    const bool must = kind != EntryArgs::update;
    ArgSchema schema;
    if (kind == EntryArgs::update) {
        schema.push_back(required("id", ArgType::text));
    } else {
        schema.push_back({QLatin1StringView("clientId"), ArgType::text, kind == EntryArgs::batch});
    }
    schema.push_back({QLatin1StringView("date"), ArgType::number, must});
    schema.push_back(optional("aircraftId", ArgType::text));
    for (const char* text : {"aircraftTailNumber", "aircraftType", "departure", "destination"}) {
        schema.push_back({QLatin1StringView(text), ArgType::text, must});
    }
    schema.push_back(optional("route", ArgType::text));
    schema.push_back(optional("flightPlanId", ArgType::text));
    schema.push_back({QLatin1StringView("totalTime"), ArgType::number, must});
    for (const char* hours : {"picTime", "sicTime", "dualReceivedTime", "soloTime", "crossCountryTime", "nightTime",
                              "actualInstrumentTime", "simulatedInstrumentTime"}) {
        schema.push_back(optional(hours, ArgType::number));
    }
    for (const char* count : {"landingsDay", "landingsNight", "landingsFullStop"}) {
        schema.push_back({QLatin1StringView(count), ArgType::number, must});
    }
    schema.push_back(optional("landingsNightFullStop", ArgType::number));
    schema.push_back({QLatin1StringView("instrumentApproaches"), ArgType::number, must});
    schema.push_back({QLatin1StringView("holds"), ArgType::number, must});
    schema.push_back({QLatin1StringView("flightRules"), ArgType::text, must});
    schema.push_back({QLatin1StringView("isCrossCountry"), ArgType::boolean, must});
    schema.push_back(optional("remarks", ArgType::text));
    schema.push_back(optional("trackJson", ArgType::text));
    schema.push_back(optional("createdAt", ArgType::number));
    schema.push_back(optional("updatedAt", ArgType::number));
    return schema;
}

// The first call builds all three schemas, later ones reuse them. The references stay valid for
// the whole run, so callers may hold on to them.
const ArgSchema& schemaFor(EntryArgs kind)
{
    static const ArgSchema create = entrySchema(EntryArgs::create);
    static const ArgSchema update = entrySchema(EntryArgs::update);
    static const ArgSchema batch = entrySchema(EntryArgs::batch);
    return kind == EntryArgs::create ? create : kind == EntryArgs::update ? update : batch;
}

// A create under a client id the pilot already used is the same flight sent again (its first
// answer was lost): it updates that entry and answers its id.
QString upsertEntry(BackendCall& call, const QJsonObject& entry, const ArgSchema& schema)
{
    const QJsonObject fields = schemaFields(entry, schema, {"clientId"});
    const std::optional<QString> clientId = optTextArg(entry, "clientId");
    if (clientId) {
        if (const std::optional<StoredRecord> existing = call.store.byClientId(call.userId, kLogbook, *clientId)) {
            // The fields are replaced, not merged: the entry sent again counts as the full entry,
            // and an optional field it lacks, such as "remarks", is gone afterwards.
            call.store.replaceFields(*existing, fields, call.nowMs);
            return existing->id;
        }
    }
    // Reached without a client id or with one not used before. Entries without one are never
    // compared with others, so two equal ones become two records.
    return call.store.insert(call.userId, kLogbook, clientId, fields, call.nowMs);
}

QJsonValue createEntry(BackendCall& call)
{
    validateArgs(call.args, schemaFor(EntryArgs::create));
    return upsertEntry(call, call.args, schemaFor(EntryArgs::create));
}

QJsonValue updateEntry(BackendCall& call)
{
    validateArgs(call.args, schemaFor(EntryArgs::update));
    const StoredRecord record = own(call, kLogbook, textArg(call.args, "id"), kEntryNotFound);
    // An update may hold a single field, so it is laid over the stored ones first; replaceFields
    // alone would erase the rest. The update schema has no client id, so the entry stays reachable
    // under the one it was created with.
    call.store.replaceFields(record, merged(record.fields, schemaFields(call.args, schemaFor(EntryArgs::update), {"id"})), call.nowMs);
    return QJsonValue::Null;
}

// The list leaves tracks out (they are fetched one at a time) and says which entries have one.
QJsonValue listEntries(BackendCall& call)
{
    validateArgs(call.args, {});
    QJsonArray list;
    for (const StoredRecord& record : call.store.list(call.userId, kLogbook)) {
        QJsonObject doc = RecordStore::document(record);
        // Has to run before the track is removed, or hasTrack would be false for all entries.
        doc.insert(QStringLiteral("hasTrack"), doc.contains(kTrackJson));
        doc.remove(kTrackJson);
        list.append(doc);
    }
    return list;
}

// Answers null both for an id the caller doesn't have and for an entry without a track, so the app
// can't tell the two apart by the answer. A stored track that is not text counts as none.
QJsonValue getTrack(BackendCall& call)
{
    validateArgs(call.args, {required("id", ArgType::text)});
    const std::optional<StoredRecord> record = call.store.byId(call.userId, kLogbook, textArg(call.args, "id"));
    if (!record || !record->fields.value(kTrackJson).isString()) {
        return QJsonValue::Null;
    }
    return QJsonObject{{kTrackJson, record->fields.value(kTrackJson)}};
}

// Writes many entries in one call through the same upsert as a single create, so an import sent
// again updates its entries instead of doubling them.
QJsonValue importBatch(BackendCall& call)
{
    validateArgs(call.args, {required("entries", ArgType::objectList)});
    const QJsonArray entries = call.args.value(QStringLiteral("entries")).toArray();
    // Checked before the first write: 5000 entries pass, 5001 fail the call.
    if (entries.size() > LogbookFunctions::kMaxBatchEntries) {
        throw ArgumentValidationError(QStringLiteral("A batch holds at most %1 entries, not %2").arg(LogbookFunctions::kMaxBatchEntries).arg(entries.size()));
    }
    const ArgSchema& schema = schemaFor(EntryArgs::batch);
    // All entries are written in the call's one transaction: a bad entry anywhere fails the whole
    // batch and the entries before it are rolled back with it.
    QJsonArray results;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QJsonObject entry = entries.at(i).toObject();
        // An entry is checked just before it is written, as the check of the list above doesn't
        // know the entry's fields. The path counts from zero, so the third entry is ".entries[2]".
        validateObject(entry, schema, QStringLiteral(".entries[%1]").arg(i));
        // If two entries of a batch share a client id, the second finds the record the first has
        // just made and replaces its fields. Both results then name the same id.
        const QString id = upsertEntry(call, entry, schema);
        // One result for each entry, in the order sent, pairing the app's id with the stored one.
        results.append(QJsonObject{{QStringLiteral("clientId"), entry.value(QStringLiteral("clientId"))}, {QStringLiteral("id"), id}});
    }
    return QJsonObject{{QStringLiteral("results"), results}};
}

// Lets the app remove an entry when it knows just its own id for it. An unknown id answers null as
// well, so the call can be repeated; the row is really deleted, and a later create under that
// client id makes a new record.
QJsonValue removeEntryByClientId(BackendCall& call)
{
    validateArgs(call.args, {required("clientId", ArgType::text)});
    if (const std::optional<StoredRecord> record = call.store.byClientId(call.userId, kLogbook, textArg(call.args, "clientId"))) {
        call.store.remove(*record);
    }
    return QJsonValue::Null;
}

} // namespace

void LogbookFunctions::registerInto(BackendRegistry& registry)
{
    registry.addQuery(QStringLiteral("logbook:list"), listEntries);
    registry.addQuery(QStringLiteral("logbook:getTrack"), getTrack);
    registry.addMutation(QStringLiteral("logbook:create"), createEntry);
    registry.addMutation(QStringLiteral("logbook:update"), updateEntry);
    registry.addMutation(QStringLiteral("logbook:remove"), removeByIdHandler(kLogbook));
    registry.addMutation(QStringLiteral("logbook:removeByClientId"), removeEntryByClientId);
    registry.addMutation(QStringLiteral("logbook:importBatch"), importBatch);
}

} // namespace qm::services
