#pragma once

#include "core/bloc/bloc.h"
#include "data/filing/filed_plan_store.h"
#include "data/filing/filing_service.h"

#include <QPointer>

#include <optional>

namespace qm {

class ConvexClientProvider;
class FiledPlanAnnouncer;

struct FilingStatusState {
    QList<FiledPlan> plans;
    bool loading = false;
    std::optional<QString> error;
    bool operator==(const FilingStatusState&) const = default;
};

// The holder of the filed-plans sheet: lists the stored plans (restoring those filed from this
// account elsewhere), refreshes open ones every 90 s while the sheet is open, and carries out
// cancel, close and activate, announcing closing and activation.
class FilingStatusCubit : public Cubit<FilingStatusState> {
    Q_OBJECT
public:
    static constexpr qint64 kPollMs = 90'000;
    static inline const QString kClosedText = QStringLiteral("Flight plan CLOSED — search and rescue stood down");
    static inline const QString kActivatedText =
        QStringLiteral("Flight plan ACTIVATED — close it after landing (search and rescue starts 30 min past your ETA)");

    FilingStatusCubit(FilingService service, FiledPlanStore store, ConvexClientProvider* convex, QPointer<FiledPlanAnnouncer> announcer,
                      Clock& clock, QObject* parent = nullptr);

    QCoro::Task<void> load();
    void listenToStore();
    void startPolling();
    QCoro::Task<void> refreshAll();
    QCoro::Task<void> cancel(FiledPlan plan);
    QCoro::Task<void> closePlan(FiledPlan plan);
    QCoro::Task<void> activate(FiledPlan plan);
    void close() override;

    bool isPolling() const { return m_pollTimer.has_value(); }

    static FiledPlan applyEnvelope(const FiledPlan& plan, const QJsonObject& envelope, const QDateTime& checkTime);

private:
    enum class Action { cancel, close, activate };
    QCoro::Task<void> act(FiledPlan plan, Action action);
    void onStoreRevision();
    void stopPolling();

    FilingService m_service;
    FiledPlanStore m_store;
    ConvexClientProvider* m_convex;
    QPointer<FiledPlanAnnouncer> m_announcer;
    std::optional<Clock::TimerId> m_pollTimer;
    QMetaObject::Connection m_storeConnection;
};

} // namespace qm
