#pragma once

#include "core/bloc/bloc.h"
#include "data/checklists/checklist_repository.h"
#include "presentation/checklists/checklist_event.h"
#include "presentation/checklists/checklist_state.h"

#include <memory>

namespace qm {

class ConvexClientProvider;

// The checklist screens' holder: the live list, create/update/delete/duplicate, and one local
// run whose ticks reach the backend once it has named the run. Each checklist route makes its own.
// The unused reorder event of the family is left out: nothing can reorder checklists.
class ChecklistBloc : public Bloc<ChecklistEvent, ChecklistState> {
    Q_OBJECT
public:
    ChecklistBloc(ConvexClientProvider& convex, Clock& clock, QObject* parent = nullptr);
    ~ChecklistBloc() override;

    void close() override;

private:
    QCoro::Task<void> onLoad();
    QCoro::Task<void> onCreate(CreateChecklist event);
    QCoro::Task<void> onUpdate(UpdateChecklist event);
    QCoro::Task<void> onDelete(DeleteChecklist event);
    QCoro::Task<void> onDuplicate(DuplicateChecklist event);
    void onSelect(const SelectChecklist& event);
    void onToggle(const ToggleItemCompletion& event);
    void onReset();
    void onRunRegistered(const ChecklistRunRegistered& event);
    QCoro::Task<void> startRemoteRun(ChecklistRunState run, int generation);
    QCoro::Task<void> afterSave(Result<> result);
    void setupSubscription();
    ChecklistRunState newRun(const Checklist& checklist) const;
    // Fired and forgotten; the repository logs failures.
    void sendCompleteItem(QString itemId, QString runId);
    void sendCompleteRun(QString runId);

    std::shared_ptr<ChecklistRepository> m_repository;
    std::unique_ptr<ChecklistSubscription> m_subscription;
    // Counts the runs begun, so an answer for a replaced run is recognised.
    int m_runGeneration = 0;
};

} // namespace qm
