#pragma once

#include "core/bloc/bloc.h"
#include "data/filing/filed_plan_store.h"
#include "data/filing/filing_service.h"
#include "domain/filing/filing_lifecycle.h"
#include "domain/filing/icao_flight_plan.h"

#include <QPointer>

#include <optional>

namespace qm {

class FiledPlanAnnouncer;

// What the filing sheet shows: the form, the form while a filing is under way, the status view,
// or the status view while a cancel is under way.
enum class FilingPhase { editing, submitting, filed, actionInProgress };

struct FilingSheetState {
    FilingPhase phase = FilingPhase::editing;
    QList<FplIssue> issues;
    std::optional<FilingHandle> handle;
    FilingStatus status = FilingStatus::draft;
    std::optional<QDateTime> etdUtc;
    std::optional<QString> error;

    // Transmitted until an ETD is known.
    FilingWindow windowAt(const QDateTime& now) const;
    bool operator==(const FilingSheetState&) const = default;
};

// The holder behind one opening of the filing sheet: validates the plan, files it, stores the
// filed plan, then follows that plan's status (30 s polls of every open plan, and the store's
// revision) with refresh and cancel for the status view.
class FilingCubit : public Cubit<FilingSheetState> {
    Q_OBJECT
public:
    static constexpr qint64 kPollMs = 30'000;

    FilingCubit(FilingService service, FiledPlanStore store, QPointer<FiledPlanAnnouncer> announcer, Clock& clock,
                QObject* parent = nullptr);

    // Publishes the findings; true when none blocks.
    bool validate(const IcaoFlightPlan& plan);
    QCoro::Task<void> file(IcaoFlightPlan plan);
    void startStatusPolling();
    QCoro::Task<void> pollStatusOnce();
    void listenToStore();
    QCoro::Task<void> refreshStatus();
    QCoro::Task<void> cancel();
    void close() override;

    bool isPolling() const { return m_pollTimer.has_value(); }

private:
    void onStoreRevision();
    void stopPolling();

    FilingService m_service;
    FiledPlanStore m_store;
    QPointer<FiledPlanAnnouncer> m_announcer;
    std::optional<Clock::TimerId> m_pollTimer;
    QMetaObject::Connection m_storeConnection;
};

} // namespace qm
