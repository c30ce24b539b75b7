#include "backend/checklist_functions.h"

#include "backend/backend_args.h"
#include "backend/record_functions.h"

namespace qm::services {
namespace {

using namespace record_functions;

const QString kChecklists = QStringLiteral("checklists");
const QString kRuns = QStringLiteral("checklistRuns");
const QString kChecklistNotFound = QStringLiteral("Checklist not found");
const QString kRunNotFound = QStringLiteral("Checklist run not found");

const ArgSchema& checklistCreateSchema()
{
    static const ArgSchema schema = {required("name", ArgType::text), required("category", ArgType::text),
                                     required("items", ArgType::objectList), required("isTemplate", ArgType::boolean)};
    return schema;
}

const ArgSchema& checklistUpdateSchema()
{
    static const ArgSchema schema = {required("id", ArgType::text), optional("name", ArgType::text), optional("category", ArgType::text),
                                     optional("items", ArgType::objectList), optional("isTemplate", ArgType::boolean)};
    return schema;
}

// New checklists go to the end of the pilot's list.
int nextSortOrder(BackendCall& call)
{
    int next = 0;
    for (const StoredRecord& checklist : call.store.list(call.userId, kChecklists)) {
        next = std::max(next, checklist.fields.value(QStringLiteral("sortOrder")).toInt() + 1);
    }
    return next;
}

QJsonValue createChecklist(BackendCall& call)
{
    validateArgs(call.args, checklistCreateSchema());
    QJsonObject fields = schemaFields(call.args, checklistCreateSchema());
    fields.insert(QStringLiteral("sortOrder"), nextSortOrder(call));
    return call.store.insert(call.userId, kChecklists, std::nullopt, fields, call.nowMs);
}

QJsonValue updateChecklist(BackendCall& call)
{
    validateArgs(call.args, checklistUpdateSchema());
    const StoredRecord record = own(call, kChecklists, textArg(call.args, "id"), kChecklistNotFound);
    call.store.replaceFields(record, merged(record.fields, schemaFields(call.args, checklistUpdateSchema(), {"id"})), call.nowMs);
    return QJsonValue::Null;
}

QJsonValue removeChecklist(BackendCall& call)
{
    validateArgs(call.args, {required("id", ArgType::text)});
    const QString id = textArg(call.args, "id");
    std::vector<StoredRecord> runs;
    for (StoredRecord& run : call.store.list(call.userId, kRuns)) {
        if (run.fields.value(QStringLiteral("checklistId")).toString() == id) {
            runs.push_back(std::move(run));
        }
    }
    call.store.removeWhere(call.userId, kRuns, runs);
    return removeOwn(call, kChecklists, id);
}

QJsonValue duplicateChecklist(BackendCall& call)
{
    validateArgs(call.args, {required("id", ArgType::text), optional("name", ArgType::text), optional("asTemplate", ArgType::boolean)});
    const StoredRecord original = own(call, kChecklists, textArg(call.args, "id"), kChecklistNotFound);
    QJsonObject fields = original.fields;
    const QString name = optTextArg(call.args, "name").value_or(original.fields.value(QStringLiteral("name")).toString() + QStringLiteral(" (Copy)"));
    fields.insert(QStringLiteral("name"), name);
    if (call.args.contains(QStringLiteral("asTemplate"))) {
        fields.insert(QStringLiteral("isTemplate"), call.args.value(QStringLiteral("asTemplate")).toBool());
    }
    fields.insert(QStringLiteral("sortOrder"), nextSortOrder(call));
    return call.store.insert(call.userId, kChecklists, std::nullopt, fields, call.nowMs);
}

QJsonValue startRun(BackendCall& call)
{
    validateArgs(call.args, {required("checklistId", ArgType::text)});
    const StoredRecord checklist = own(call, kChecklists, textArg(call.args, "checklistId"), kChecklistNotFound);
    const QJsonObject fields{{QStringLiteral("checklistId"), checklist.id},
                             {QStringLiteral("startedAt"), call.nowMs},
                             {QStringLiteral("completedItemIds"), QJsonArray()},
                             {QStringLiteral("status"), QStringLiteral("in_progress")}};
    return call.store.insert(call.userId, kRuns, std::nullopt, fields, call.nowMs);
}

QJsonValue completeItem(BackendCall& call)
{
    validateArgs(call.args, {required("runId", ArgType::text), required("itemId", ArgType::text)});
    const StoredRecord run = own(call, kRuns, textArg(call.args, "runId"), kRunNotFound);
    QJsonArray done = run.fields.value(QStringLiteral("completedItemIds")).toArray();
    const QString itemId = textArg(call.args, "itemId");
    if (!done.contains(itemId)) {
        done.append(itemId);
        QJsonObject fields = run.fields;
        fields.insert(QStringLiteral("completedItemIds"), done);
        call.store.replaceFields(run, fields, call.nowMs);
    }
    return QJsonValue::Null;
}

QJsonValue completeRun(BackendCall& call)
{
    validateArgs(call.args, {required("runId", ArgType::text)});
    const StoredRecord run = own(call, kRuns, textArg(call.args, "runId"), kRunNotFound);
    QJsonObject fields = run.fields;
    fields.insert(QStringLiteral("status"), QStringLiteral("completed"));
    fields.insert(QStringLiteral("completedAt"), call.nowMs);
    call.store.replaceFields(run, fields, call.nowMs);
    return QJsonValue::Null;
}

} // namespace

void ChecklistFunctions::registerInto(BackendRegistry& registry)
{
    registry.addQuery(QStringLiteral("checklists:list"), listHandler(kChecklists));
    registry.addMutation(QStringLiteral("checklists:create"), createChecklist);
    registry.addMutation(QStringLiteral("checklists:update"), updateChecklist);
    registry.addMutation(QStringLiteral("checklists:remove"), removeChecklist);
    registry.addMutation(QStringLiteral("checklists:duplicate"), duplicateChecklist);
    registry.addMutation(QStringLiteral("checklists:startRun"), startRun);
    registry.addMutation(QStringLiteral("checklists:completeItem"), completeItem);
    registry.addMutation(QStringLiteral("checklists:completeRun"), completeRun);
}

} // namespace qm::services
