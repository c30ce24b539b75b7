#pragma once

#include "domain/flight_plan/filed_plan.h"
#include "domain/pads/scratchpad_pad.h"
#include "presentation/filing/filing_services.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace qm {

class AdaptiveSheet;
class FilingStatusCubit;

// What the host does with the sheet's hand-offs; each is called after the sheet has gone.
struct FiledPlanSheetCallbacks {
    // ATC's expected route, upper-cased and trimmed ("Apply to map route").
    std::function<void(const QString& route)> onApplyExpectedRoute;
    // "File a new plan".
    std::function<void()> onFileNew;
    // The clearance pad of a plan ("CRAFT").
    std::function<void(const ScratchpadPad& pad)> onOpenPad;
};

// The pilot's filed plans with their live ATC status: a timeline per plan, ATC's expected route,
// the plan as filed, and the actions that fit its status and filing window (CRAFT, activate,
// close, cancel). Owns a FilingStatusCubit for as long as it is open.
class FiledPlanStatusSheet {
public:
    static QCoro::Task<void> show(QWidget* context, FilingServices services, FiledPlanSheetCallbacks callbacks);
    // The body over a holder that already listens, loads and polls (show() sets that up).
    static QWidget* body(FilingStatusCubit& cubit, FilingServices services, FiledPlanSheetCallbacks callbacks, AdaptiveSheet* sheet);

    // A filed value as shown in the "as filed" details.
    static QString valueText(const QString& key, const QString& value);
    // "ETA HH:MMZ" of the plan's ETA.
    static QString etaLabel(const FiledPlan& plan);
    // The label of a filed field, or empty for a key without one.
    static QString fieldLabel(const QString& key);
};

// The sheet's content, rebuilt on every state of its holder.
class FiledPlanStatusBody : public QWidget {
    Q_OBJECT
public:
    FiledPlanStatusBody(FilingStatusCubit& cubit, FilingServices services, FiledPlanSheetCallbacks callbacks, AdaptiveSheet* sheet,
                        QWidget* parent = nullptr);

    void rebuild();

private:
    QWidget* card(const FiledPlan& plan);
    QWidget* details(const FiledPlan& plan);
    QWidget* routeChange(const FiledPlan& plan);
    void dismiss();
    QCoro::Task<void> confirmActivate(FiledPlan plan);
    QCoro::Task<void> confirmClose(FiledPlan plan);
    QCoro::Task<void> openCraft(FiledPlan plan);

    QPointer<FilingStatusCubit> m_cubit;
    FilingServices m_services;
    FiledPlanSheetCallbacks m_callbacks;
    QPointer<AdaptiveSheet> m_sheet;
    QLabel* m_error = nullptr;
    QVBoxLayout* m_list = nullptr;
    QSet<QString> m_expanded;
};

} // namespace qm
