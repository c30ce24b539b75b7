#pragma once

#include "domain/checklists/checklist.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace qm {

struct LoadChecklists {};
struct CreateChecklist {
    QString name;
    ChecklistCategory category = ChecklistCategory::preflight;
    std::vector<ChecklistItem> items;
    bool isTemplate = false;
};
struct UpdateChecklist {
    QString id;
    QString name;
    ChecklistCategory category = ChecklistCategory::preflight;
    std::vector<ChecklistItem> items;
    bool isTemplate = false;
};
struct DeleteChecklist {
    QString id;
};
struct DuplicateChecklist {
    QString id;
    std::optional<QString> name;
    std::optional<bool> asTemplate;
};
struct SelectChecklist {
    Checklist checklist;
};
struct ToggleItemCompletion {
    QString itemId;
};
struct ResetChecklistRun {};
struct ClearSelectedChecklist {};
struct ChecklistsUpdated {
    std::vector<Checklist> checklists;
};
// The backend's run id for the run identified by checklist id and start time; sent by the
// holder to itself.
struct ChecklistRunRegistered {
    QString checklistId;
    QDateTime startedAt;
    QString runId;
    int generation = 0;
};

using ChecklistEvent = std::variant<LoadChecklists, CreateChecklist, UpdateChecklist, DeleteChecklist, DuplicateChecklist,
                                    SelectChecklist, ToggleItemCompletion, ResetChecklistRun, ClearSelectedChecklist,
                                    ChecklistsUpdated, ChecklistRunRegistered>;

} // namespace qm
