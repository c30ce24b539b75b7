#pragma once

#include "core/error/result.h"
#include "data/checklists/checklist_subscription.h"
#include "domain/checklists/checklist.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace qm {

class Clock;
class ConvexClientProvider;

// The checklists and their runs on the hosted backend: one direct call per operation, no device
// copy, no queue. Every failure comes back as a ServerFailure, never as an exception.
class ChecklistRepository {
public:
    ChecklistRepository(ConvexClientProvider& convex, Clock& clock);

    QCoro::Task<Result<std::vector<Checklist>>> getChecklists();
    // Polls "checklists:list" at once and 5 s after each answer, until destroyed.
    std::unique_ptr<ChecklistSubscription> subscribeToChecklists();
    QCoro::Task<Result<QString>> createChecklist(QString name, ChecklistCategory category, std::vector<ChecklistItem> items,
                                                 bool isTemplate);
    QCoro::Task<Result<>> updateChecklist(QString id, QString name, ChecklistCategory category, std::vector<ChecklistItem> items,
                                          bool isTemplate);
    QCoro::Task<Result<>> deleteChecklist(QString id);
    QCoro::Task<Result<QString>> duplicateChecklist(QString id, std::optional<QString> name = std::nullopt,
                                                    std::optional<bool> asTemplate = std::nullopt);
    // The run id; "" when the backend answered null.
    QCoro::Task<Result<QString>> startRun(QString checklistId);
    QCoro::Task<Result<>> completeItem(QString itemId, QString runId);
    QCoro::Task<Result<>> completeRun(QString runId);

private:
    ConvexClientProvider* m_convex;
    Clock* m_clock;
};

} // namespace qm
