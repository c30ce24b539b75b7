#pragma once

#include "domain/checklists/checklist.h"

#include <map>
#include <optional>
#include <vector>

namespace qm {

enum class ChecklistStatus { initial, loading, loaded, saving, error };

struct ChecklistState {
    ChecklistStatus status = ChecklistStatus::initial;
    std::vector<Checklist> checklists;
    std::optional<Checklist> selectedChecklist;
    std::optional<ChecklistRunState> runState;
    std::optional<QString> errorMessage;

    bool operator==(const ChecklistState&) const = default;

    // A set flag empties its field whatever is given; an absent value keeps the field.
    struct Changes {
        std::optional<ChecklistStatus> status;
        std::optional<std::vector<Checklist>> checklists;
        std::optional<Checklist> selectedChecklist;
        std::optional<ChecklistRunState> runState;
        std::optional<QString> errorMessage;
        bool clearSelectedChecklist = false;
        bool clearRunState = false;
        bool clearError = false;
    };
    ChecklistState copyWith(Changes changes) const;

    bool isRunComplete() const;
    // Categories in order of first appearance are keys; each list keeps the holder's order.
    std::map<ChecklistCategory, std::vector<Checklist>> checklistsByCategory() const;
};

} // namespace qm
