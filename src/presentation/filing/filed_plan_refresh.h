#pragma once

#include "data/filing/filed_plan_store.h"
#include "data/filing/filing_service.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QPointer>

#include <optional>

namespace qm {

class FiledPlanAnnouncer;

// One refresh pass's outcome: the first flight-service failure's detail, and the plans after it.
struct FiledPlanRefreshResult {
    std::optional<QString> firstError;
    QList<FiledPlan> plans;
};

// Asks the flight service about every open stored plan, one after the other, folds each answer
// into the plan, saves what changed and announces what the pilot must know (ATC has the plan,
// rejected it, or expects another route). A failure of one plan keeps it as it was; the others
// are still asked. The filing sheet, the filed-plans sheet and the alert trigger all run it.
QCoro::Task<FiledPlanRefreshResult> refreshFiledPlansOnce(FilingService service, FiledPlanStore store, Clock& clock,
                                                         QPointer<FiledPlanAnnouncer> announcer);

// The announcements due between a stored plan and its update.
void announceFiledPlanTransition(const FiledPlan& old, const FiledPlan& updated, FiledPlanAnnouncer* announcer);

} // namespace qm
