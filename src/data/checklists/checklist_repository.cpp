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
    if (value.isDouble()) {
        return QString::number(value.toDouble(), 'g', 17);
    }
    if (value.isBool()) {
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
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

} // namespace

ChecklistRepository::ChecklistRepository(ConvexClientProvider& convex, Clock& clock) : m_convex(&convex), m_clock(&clock) {}

QCoro::Task<Result<std::vector<Checklist>>> ChecklistRepository::getChecklists()
{
    // Only locals after the wait: the caller may be gone by then, the client and clock are not.
    ConvexClientProvider* convex = m_convex;
    Clock* clock = m_clock;
    QString error;
    try {
        const QJsonValue value = co_await convex->query(QStringLiteral("checklists:list"), QJsonObject());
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
    return std::make_unique<ChecklistSubscription>(m_convex->subscribe(QStringLiteral("checklists:list"), QJsonObject()), *m_clock);
}

QCoro::Task<Result<QString>> ChecklistRepository::createChecklist(QString name, ChecklistCategory category,
                                                                  std::vector<ChecklistItem> items, bool isTemplate)
{
    ConvexClientProvider* convex = m_convex;
    QJsonObject args;
    args.insert(QStringLiteral("name"), name);
    args.insert(QStringLiteral("category"), storedText(category));
    args.insert(QStringLiteral("items"), checklistRowsJson(items));
    args.insert(QStringLiteral("isTemplate"), isTemplate);
    QString error;
    try {
        const QString id = checklistAnswerText(co_await convex->mutation(QStringLiteral("checklists:create"), args));
        logChecklistRepository(QStringLiteral("Created checklist ") + id);
        co_return id;
    } catch (const std::exception& e) {
        error = checklistErrorText(e);
    }
    logChecklistRepository(QStringLiteral("Error creating checklist: ") + error);
    co_return ServerFailure(QStringLiteral("Failed to create checklist: ") + error);
}

QCoro::Task<Result<>> ChecklistRepository::updateChecklist(QString id, QString name, ChecklistCategory category,
                                                           std::vector<ChecklistItem> items, bool isTemplate)
{
    ConvexClientProvider* convex = m_convex;
    QJsonObject args;
    args.insert(QStringLiteral("id"), id);
    args.insert(QStringLiteral("name"), name);
    args.insert(QStringLiteral("category"), storedText(category));
    args.insert(QStringLiteral("items"), checklistRowsJson(items));
    args.insert(QStringLiteral("isTemplate"), isTemplate);
    QString error;
    try {
        co_await convex->mutation(QStringLiteral("checklists:update"), args);
        logChecklistRepository(QStringLiteral("Updated checklist ") + id);
        co_return Result<>::success();
    } catch (const std::exception& e) {
        error = checklistErrorText(e);
    }
    logChecklistRepository(QStringLiteral("Error updating checklist: ") + error);
    co_return ServerFailure(QStringLiteral("Failed to update checklist: ") + error);
}

QCoro::Task<Result<>> ChecklistRepository::deleteChecklist(QString id)
{
    ConvexClientProvider* convex = m_convex;
    QString error;
    try {
        QJsonObject args;
        args.insert(QStringLiteral("id"), id);
        co_await convex->mutation(QStringLiteral("checklists:remove"), args);
        logChecklistRepository(QStringLiteral("Deleted checklist ") + id);
        co_return Result<>::success();
    } catch (const std::exception& e) {
        error = checklistErrorText(e);
    }
    logChecklistRepository(QStringLiteral("Error deleting checklist: ") + error);
    co_return ServerFailure(QStringLiteral("Failed to delete checklist: ") + error);
}

QCoro::Task<Result<QString>> ChecklistRepository::duplicateChecklist(QString id, std::optional<QString> name,
                                                                     std::optional<bool> asTemplate)
{
    ConvexClientProvider* convex = m_convex;
    QJsonObject args;
    args.insert(QStringLiteral("id"), id);
    if (name) {
        args.insert(QStringLiteral("name"), *name);
    }
    if (asTemplate) {
        args.insert(QStringLiteral("asTemplate"), *asTemplate);
    }
    QString error;
    try {
        const QString copy = checklistAnswerText(co_await convex->mutation(QStringLiteral("checklists:duplicate"), args));
        logChecklistRepository(QStringLiteral("Duplicated checklist ") + id + QStringLiteral(" -> ") + copy);
        co_return copy;
    } catch (const std::exception& e) {
        error = checklistErrorText(e);
    }
    logChecklistRepository(QStringLiteral("Error duplicating checklist: ") + error);
    co_return ServerFailure(QStringLiteral("Failed to duplicate checklist: ") + error);
}

QCoro::Task<Result<QString>> ChecklistRepository::startRun(QString checklistId)
{
    ConvexClientProvider* convex = m_convex;
    QString error;
    try {
        QJsonObject args;
        args.insert(QStringLiteral("checklistId"), checklistId);
        const QString runId = checklistAnswerText(co_await convex->mutation(QStringLiteral("checklists:startRun"), args));
        logChecklistRepository(QStringLiteral("Started run ") + runId + QStringLiteral(" for ") + checklistId);
        co_return runId;
    } catch (const std::exception& e) {
        error = checklistErrorText(e);
    }
    logChecklistRepository(QStringLiteral("Error starting run: ") + error);
    co_return ServerFailure(QStringLiteral("Failed to start checklist run: ") + error);
}

QCoro::Task<Result<>> ChecklistRepository::completeItem(QString itemId, QString runId)
{
    ConvexClientProvider* convex = m_convex;
    QJsonObject args;
    args.insert(QStringLiteral("runId"), runId);
    args.insert(QStringLiteral("itemId"), itemId);
    QString error;
    try {
        co_await convex->mutation(QStringLiteral("checklists:completeItem"), args);
        co_return Result<>::success();
    } catch (const std::exception& e) {
        error = checklistErrorText(e);
    }
    logChecklistRepository(QStringLiteral("Error completing item: ") + error);
    co_return ServerFailure(QStringLiteral("Failed to complete item: ") + error);
}

QCoro::Task<Result<>> ChecklistRepository::completeRun(QString runId)
{
    ConvexClientProvider* convex = m_convex;
    QString error;
    try {
        QJsonObject args;
        args.insert(QStringLiteral("runId"), runId);
        co_await convex->mutation(QStringLiteral("checklists:completeRun"), args);
        logChecklistRepository(QStringLiteral("Completed run ") + runId);
        co_return Result<>::success();
    } catch (const std::exception& e) {
        error = checklistErrorText(e);
    }
    logChecklistRepository(QStringLiteral("Error completing run: ") + error);
    co_return ServerFailure(QStringLiteral("Failed to complete run: ") + error);
}

} // namespace qm
