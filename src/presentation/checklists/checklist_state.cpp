#include "presentation/checklists/checklist_state.h"

namespace qm {

ChecklistState ChecklistState::copyWith(Changes changes) const
{
    ChecklistState next = *this;
    if (changes.status) {
        next.status = *changes.status;
    }
    if (changes.checklists) {
        next.checklists = std::move(*changes.checklists);
    }
    if (changes.clearSelectedChecklist) {
        next.selectedChecklist.reset();
    } else if (changes.selectedChecklist) {
        next.selectedChecklist = std::move(changes.selectedChecklist);
    }
    if (changes.clearRunState) {
        next.runState.reset();
    } else if (changes.runState) {
        next.runState = std::move(changes.runState);
    }
    if (changes.clearError) {
        next.errorMessage.reset();
    } else if (changes.errorMessage) {
        next.errorMessage = std::move(changes.errorMessage);
    }
    return next;
}

bool ChecklistState::isRunComplete() const
{
    return selectedChecklist && runState && runState->isComplete(selectedChecklist->checkableCount());
}

std::map<ChecklistCategory, std::vector<Checklist>> ChecklistState::checklistsByCategory() const
{
    std::map<ChecklistCategory, std::vector<Checklist>> out;
    for (const Checklist& checklist : checklists) {
        out[checklist.category].push_back(checklist);
    }
    return out;
}

} // namespace qm
