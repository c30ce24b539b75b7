#pragma once

#include "presentation/filing/filing_services.h"

#include <qcoro/qcorotask.h>

class QWidget;

namespace qm {

// The one-line entries into filing for any screen of the session: file the route being edited
// (the session's flight-plan and aircraft holders, found above the context) and show the filed
// plans, with the filed-plans sheet's hand-offs wired back to the route and the pads.
class FilingHost {
public:
    // Opens the filing sheet for the current route; a route of fewer than two waypoints gets a
    // message instead. Shows the filed plans when the sheet closes on ATC's acknowledgement.
    static QCoro::Task<void> fileCurrentRoute(QWidget* context, FilingServices services);
    static QCoro::Task<void> showFiledPlans(QWidget* context, FilingServices services);
    // ATC's expected route laid into the current route between its ends.
    static QCoro::Task<void> applyExpectedRoute(QWidget* context, FilingServices services, QString route);
};

} // namespace qm
