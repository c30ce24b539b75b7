/*
 * Turns each checklist operation into one named call on the backend and its outcome into a Result.
 * The read runs a query and hands the JSON to ChecklistSubscription::checklistsFromValue, the same
 * parser the live subscription uses, so both accept and reject the same answers. The writes pack
 * their arguments into a JSON object and share checklistMutation, which turns an exception into a
 * failure. The repository keeps no checklists, only pointers to the client and the clock.
 */
#include "data/checklists/checklist_repository.h"

#include "core/log/app_logger.h"
#include "core/utils/clock.h"
#include "data/backend/convex_client_provider.h"
#include "data/backend/convex_subscription.h"

#include <QJsonArray>
#include <QJsonObject>

namespace qm {
namespace {

void logChecklistRepository(const QString& message) { AppLogger::debug(QStringLiteral("ChecklistRepository"), message); }

QString checklistErrorText(const std::exception& error) { return QString::fromStdString(error.what()); }

// The text form of an answer: a string as it is, a number without a fraction, null as "".
QString checklistAnswerText(const QJsonValue& value)
{
    if (value.isString()) {
        return value.toString();
    }
    // Seventeen significant digits are enough to give a double back unchanged, and 'g' drops
    // trailing zeros: 3.0 becomes "3", while 0.1 becomes "0.10000000000000001".
    if (value.isDouble()) {
        return QString::number(value.toDouble(), 'g', 17);
    }
    if (value.isBool()) {
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    // Null, undefined, arrays and objects all end here, so an empty text does not tell which of
    // them the backend sent.
    return QString();
}

QJsonArray checklistRowsJson(const std::vector<ChecklistItem>& items)
{
    QJsonArray rows;
    for (const ChecklistItem& item : items) {
        rows.append(item.toJson());
    }
    return rows;
}

// One write, the same steps for each: the answer as text, or the error logged as "Error <doing>: …"
// and answered as "<failure>: …". Only locals after the wait: the caller may be gone by then.
QCoro::Task<Result<QString>> checklistMutation(ConvexClientProvider* convex, QString function, QJsonObject args, QString doing,
                                               QString failure)
{
    // Declared outside the try so that the text outlives the caught exception, whose what() is
    // gone once the handler ends.
    QString error;
    try {
        co_return checklistAnswerText(co_await convex->mutation(function, args));
    } catch (const std::exception& e) {
        error = checklistErrorText(e);
    }
    logChecklistRepository(QStringLiteral("Error ") + doing + QStringLiteral(": ") + error);
    co_return ServerFailure(failure + QStringLiteral(": ") + error);
}

// Keeps only whether the write worked: an answer, even an empty one, becomes plain success, and a
// failure is passed on unchanged.
Result<> withoutAnswer(const Result<QString>& written)
{
    return written ? Result<>::success() : Result<>(written.failure());
}

} // namespace

// Takes no ownership: both objects must outlive the repository and any operation still waiting.
ChecklistRepository::ChecklistRepository(ConvexClientProvider& convex, Clock& clock) : m_convex(&convex), m_clock(&clock) {}

QCoro::Task<Result<std::vector<Checklist>>> ChecklistRepository::getChecklists()
{
    // Only locals after the wait: the caller may be gone by then, the client and clock are not.
    ConvexClientProvider* convex = m_convex;
    Clock* clock = m_clock;
    QString error;
    try {
        const QJsonValue value = co_await convex->query(QStringLiteral("checklists:list"), QJsonObject());
        // Parsing stays inside the try because checklistsFromValue throws on an answer that is not
        // a list of objects; that then ends as "Failed to load checklists: …", just like a failed
        // query.
        std::vector<Checklist> list = ChecklistSubscription::checklistsFromValue(value, *clock);
        logChecklistRepository(QStringLiteral("Loaded %1 checklists").arg(list.size()));
        co_return list;
    } catch (const std::exception& e) {
        error = checklistErrorText(e);
    }
    logChecklistRepository(QStringLiteral("Error loading checklists: ") + error);
    co_return ServerFailure(QStringLiteral("Failed to load checklists: ") + error);
}

std::unique_ptr<ChecklistSubscription> ChecklistRepository::subscribeToChecklists()
{
    // The subscription gets no QObject parent, so the returned pointer is its sole owner. It keeps
    // a pointer to the clock, which must outlive it.
    return std::make_unique<ChecklistSubscription>(m_convex->subscribe(QStringLiteral("checklists:list"), QJsonObject()), *m_clock);
}

QCoro::Task<Result<QString>> ChecklistRepository::createChecklist(QString name, ChecklistCategory category,
                                                                  std::vector<ChecklistItem> items, bool isTemplate)
{
    QJsonObject args;
    args.insert(QStringLiteral("name"), name);
    args.insert(QStringLiteral("category"), storedText(category));
    args.insert(QStringLiteral("items"), checklistRowsJson(items));
    args.insert(QStringLiteral("isTemplate"), isTemplate);
    // m_convex is read before the wait and no member is touched after it, so the repository may be
    // destroyed meanwhile. A null answer still counts as success, with "" as the id.
    Result<QString> id = co_await checklistMutation(m_convex, QStringLiteral("checklists:create"), args, QStringLiteral("creating checklist"),
                                                    QStringLiteral("Failed to create checklist"));
    if (id) {
        logChecklistRepository(QStringLiteral("Created checklist ") + id.value());
    }
    co_return id;
}

// The arguments are taken by value, so they live in the coroutine's own frame; with references, id
// could dangle by the time the log line after the wait uses it. Every field is sent on each
// update: there is no way to send only the changed ones.
QCoro::Task<Result<>> ChecklistRepository::updateChecklist(QString id, QString name, ChecklistCategory category,
                                                           std::vector<ChecklistItem> items, bool isTemplate)
{
    QJsonObject args;
    args.insert(QStringLiteral("id"), id);
    args.insert(QStringLiteral("name"), name);
    args.insert(QStringLiteral("category"), storedText(category));
    args.insert(QStringLiteral("items"), checklistRowsJson(items));
    args.insert(QStringLiteral("isTemplate"), isTemplate);
    const Result<QString> written = co_await checklistMutation(m_convex, QStringLiteral("checklists:update"), args,
                                                               QStringLiteral("updating checklist"), QStringLiteral("Failed to update checklist"));
    if (written) {
        logChecklistRepository(QStringLiteral("Updated checklist ") + id);
    }
    co_return withoutAnswer(written);
}

QCoro::Task<Result<>> ChecklistRepository::deleteChecklist(QString id)
{
    QJsonObject args;
    args.insert(QStringLiteral("id"), id);
    const Result<QString> written = co_await checklistMutation(m_convex, QStringLiteral("checklists:remove"), args,
                                                               QStringLiteral("deleting checklist"), QStringLiteral("Failed to delete checklist"));
    if (written) {
        logChecklistRepository(QStringLiteral("Deleted checklist ") + id);
    }
    co_return withoutAnswer(written);
}

QCoro::Task<Result<QString>> ChecklistRepository::duplicateChecklist(QString id, std::optional<QString> name,
                                                                     std::optional<bool> asTemplate)
{
    QJsonObject args;
    args.insert(QStringLiteral("id"), id);
    // An unset option leaves its key out rather than sending null or a default: with neither set,
    // the backend receives just the id. The test is for presence, so an asTemplate of false is
    // still sent.
    if (name) {
        args.insert(QStringLiteral("name"), *name);
    }
    if (asTemplate) {
        args.insert(QStringLiteral("asTemplate"), *asTemplate);
    }
    Result<QString> copy = co_await checklistMutation(m_convex, QStringLiteral("checklists:duplicate"), args,
                                                      QStringLiteral("duplicating checklist"), QStringLiteral("Failed to duplicate checklist"));
    if (copy) {
        logChecklistRepository(QStringLiteral("Duplicated checklist ") + id + QStringLiteral(" -> ") + copy.value());
    }
    co_return copy;
}

QCoro::Task<Result<QString>> ChecklistRepository::startRun(QString checklistId)
{
    QJsonObject args;
    args.insert(QStringLiteral("checklistId"), checklistId);
    Result<QString> runId = co_await checklistMutation(m_convex, QStringLiteral("checklists:startRun"), args, QStringLiteral("starting run"),
                                                       QStringLiteral("Failed to start checklist run"));
    if (runId) {
        logChecklistRepository(QStringLiteral("Started run ") + runId.value() + QStringLiteral(" for ") + checklistId);
    }
    co_return runId;
}

// Both ids are plain strings, so swapping them at a call still compiles; the item comes first
// here. Unlike the other writes, this one logs only a failure.
QCoro::Task<Result<>> ChecklistRepository::completeItem(QString itemId, QString runId)
{
    QJsonObject args;
    args.insert(QStringLiteral("runId"), runId);
    args.insert(QStringLiteral("itemId"), itemId);
    co_return withoutAnswer(co_await checklistMutation(m_convex, QStringLiteral("checklists:completeItem"), args,
                                                       QStringLiteral("completing item"), QStringLiteral("Failed to complete item")));
}

QCoro::Task<Result<>> ChecklistRepository::completeRun(QString runId)
{
    QJsonObject args;
    args.insert(QStringLiteral("runId"), runId);
    const Result<QString> written = co_await checklistMutation(m_convex, QStringLiteral("checklists:completeRun"), args,
                                                               QStringLiteral("completing run"), QStringLiteral("Failed to complete run"));
    if (written) {
        logChecklistRepository(QStringLiteral("Completed run ") + runId);
    }
    co_return withoutAnswer(written);
}

} // namespace qm
