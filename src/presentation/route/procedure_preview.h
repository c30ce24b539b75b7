#pragma once

#include "domain/procedures/briefing_leg.h"
#include "domain/procedures/procedure.h"
#include "presentation/route/preview_map.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QObject;
class QWidget;

namespace qm {

class ProcedureLocalDataSource;

// The plan view of one procedure for its preview: the main path, the runway branches (joining the
// main path's start for a SID, its end for a STAR) and, for an approach, the missed approach.
struct ProcedurePreview {
    std::vector<BriefingLeg> approach;
    std::vector<std::vector<BriefingLeg>> branches;
    bool branchesJoinAtStart = false;
    std::vector<BriefingLeg> missed;

    // The row's legs (a SID or STAR along the enroute transition, with a branch per runway
    // variant); throws when the database cannot be read. Stops asking once the owner is gone.
    static QCoro::Task<ProcedurePreview> load(std::shared_ptr<ProcedureLocalDataSource> source, QString airportId, Procedure row,
        std::optional<QString> enrouteTransition, std::vector<Procedure> runwayVariants, QPointer<QObject> owner);
    // The panel under a previewed row: waiting (no preview yet), failed, or the plan view.
    static QWidget* panel(const std::optional<ProcedurePreview>& preview, bool failed, const PreviewMapTiles& tiles);
};

} // namespace qm
