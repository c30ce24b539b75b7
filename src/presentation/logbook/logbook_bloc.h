#pragma once

#include "core/bloc/bloc.h"
#include "data/logbook/logbook_repository_impl.h"
#include "presentation/logbook/logbook_event.h"
#include "presentation/logbook/logbook_state.h"

#include <memory>

namespace qm {

// The logbook screens' holder: loads the entries through its own repository, follows the
// repository's 3 s poll, and carries out creates, updates, deletes and imports. Each logbook
// route makes its own; whoever makes one sends LoadLogbookEntries next.
class LogbookBloc : public Bloc<LogbookEvent, LogbookState> {
public:
    LogbookBloc(LogbookServices services, Clock& clock, QObject* parent = nullptr);
    ~LogbookBloc() override;

    // A short-lived repository of the same services (the track fetch).
    const LogbookServices& services() const { return m_services; }

    void close() override;

private:
    QCoro::Task<void> onLoad();
    QCoro::Task<void> onCreate(CreateLogbookEntry event);
    QCoro::Task<void> onUpdate(UpdateLogbookEntry event);
    QCoro::Task<void> onDelete(DeleteLogbookEntry event);
    QCoro::Task<void> onImport(ImportFlights event);
    void onEntriesUpdated(LogbookEntriesUpdated event);
    QCoro::Task<void> finishChange(QCoro::Task<Result<>> change);
    void listen();
    CurrencyDashboard dashboardOf(const std::vector<LogbookEntry>& entries) const;

    LogbookServices m_services;
    std::unique_ptr<LogbookRepositoryImpl> m_repository;
    std::unique_ptr<LogbookEntriesSubscription> m_subscription;
};

} // namespace qm
