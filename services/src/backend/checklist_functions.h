#pragma once

namespace qm::services {

class BackendRegistry;

// checklists:*: the pilot's checklists and their runs (one run per use of a checklist).
class ChecklistFunctions {
public:
    static void registerInto(BackendRegistry& registry);
};

} // namespace qm::services
