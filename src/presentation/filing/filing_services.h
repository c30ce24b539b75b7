#pragma once

#include "core/utils/clock.h"
#include "data/filing/filing_service.h"
#include "domain/flight_plan/filed_plan.h"
#include "domain/pads/scratchpad_pad.h"
#include "presentation/filing/filed_plan_announcer.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace qm {

class ConvexClientProvider;
class FiledPlanAnnouncer;
class PreferencesStore;
class WaypointSearchService;

// What the filing sheets need from the rest of the app, given once by the host. Only the
// preferences, the clock and the filing client are required; each hook left empty turns its
// feature off (suggestions, the ICAO lookup, the ledger restore, the clearance pad).
struct FilingServices {
    PreferencesStore* preferences = nullptr;
    Clock* clock = nullptr;
    std::function<FilingService()> makeService;
    ConvexClientProvider* convex = nullptr;
    QPointer<FiledPlanAnnouncer> announcer;
    // Where the flight-service briefings and their PDFs are kept ("fss_briefings" inside it).
    QString briefingFolder;
    // The ICAO identifier the aviation database knows for an airport identifier ("ANC" → "PANC").
    std::function<QCoro::Task<std::optional<QString>>(QString)> icaoIdOf;
    // A search for the alternate box's suggestions.
    std::function<std::shared_ptr<WaypointSearchService>()> waypointSearch;
    // The clearance pad for a plan ("CRAFT"), none when it cannot be had.
    std::function<QCoro::Task<std::optional<ScratchpadPad>>(FiledPlan)> clearancePad;
};

} // namespace qm
