#include "presentation/filing/filing_cubit.h"

#include "core/log/app_logger.h"
#include "presentation/filing/filed_plan_refresh.h"

namespace qm {

FilingWindow FilingSheetState::windowAt(const QDateTime& now) const
{
    return etdUtc ? filing_lifecycle::windowFor(*etdUtc, now.toUTC()) : FilingWindow::transmitted;
}

FilingCubit::FilingCubit(FilingService service, FiledPlanStore store, QPointer<FiledPlanAnnouncer> announcer, Clock& clock, QObject* parent)
    : Cubit<FilingSheetState>(FilingSheetState{}, clock, parent), m_service(service), m_store(store), m_announcer(std::move(announcer))
{
}

bool FilingCubit::validate(const IcaoFlightPlan& plan)
{
    FilingSheetState next = state();
    next.issues = plan.validate(clock().now());
    next.error.reset();
    emit(next);
    return !IcaoFlightPlan::hasBlocking(next.issues);
}

QCoro::Task<void> FilingCubit::file(IcaoFlightPlan plan)
{
    auto self = guard();
    if (!validate(plan)) {
        co_return;
    }
    FilingSheetState submitting = state();
    submitting.phase = FilingPhase::submitting;
    submitting.error.reset();
    emit(submitting);

    const LmfsFields fields = plan.toLmfsFields();
    FilingService service = m_service;
    FiledPlanStore store = m_store;
    Clock* clock = &this->clock();
    FilingHandle handle;
    try {
        auto filing = service.file(fields);
        handle = co_await std::move(filing);
    } catch (const FilingException& error) {
        if (self && !isClosed()) {
            FilingSheetState back = state();
            back.phase = FilingPhase::editing;
            back.error = error.detail();
            emit(back);
        }
        co_return;
    }
    FiledPlan filed;
    filed.flightIdentifier = handle.flightIdentifier;
    filed.versionStamp = handle.versionStamp;
    filed.departure = plan.departure;
    filed.destination = plan.destination;
    filed.routeString = plan.route;
    filed.rules = enumName(plan.flightRules).toUpper();
    filed.etdUtc = plan.departureTime.toUTC();
    filed.filedAtUtc = clock->now();
    filed.status = FilingStatus::filed;
    QMap<QString, QString> sent;
    for (const auto& [key, value] : fields) {
        sent.insert(key, value);
    }
    filed.filedFields = sent;
    // The flight service has the plan whatever happens here: the sheet must show it as filed,
    // with its reference, even when this device could not keep it.
    std::optional<QString> saveError;
    try {
        store.save(filed);
    } catch (const std::exception& error) {
        AppLogger::error(QStringLiteral("FilingCubit"), QStringLiteral("filed plan not stored: ") + QString::fromStdString(error.what()));
        saveError = QStringLiteral("Flight plan filed (reference ") + handle.flightIdentifier +
                    QStringLiteral(") but it could not be saved on this device — note the reference to manage it with Flight Service.");
    }
    if (!self || isClosed()) {
        co_return;
    }
    FilingSheetState done = state();
    done.phase = FilingPhase::filed;
    done.handle = handle;
    done.status = FilingStatus::filed;
    done.etdUtc = filed.etdUtc;
    done.error = saveError;
    emit(done);
    startStatusPolling();
}

void FilingCubit::stopPolling()
{
    if (m_pollTimer) {
        cancelTimer(*m_pollTimer);
        m_pollTimer.reset();
    }
}

void FilingCubit::startStatusPolling()
{
    stopPolling();
    if (isClosed()) {
        return;
    }
    m_pollTimer = every(kPollMs, [this] {
        QCoro::Task<void> tick = pollStatusOnce();
        Q_UNUSED(tick);
    });
}

QCoro::Task<void> FilingCubit::pollStatusOnce()
{
    if (!state().handle) {
        co_return;
    }
    if (isTerminalFilingStatus(state().status)) {
        stopPolling();
        co_return;
    }
    try {
        auto pass = refreshFiledPlansOnce(m_service, m_store, clock(), m_announcer);
        co_await std::move(pass);
    } catch (const std::exception& error) {
        AppLogger::warning(QStringLiteral("FilingCubit"), QStringLiteral("status poll failed: ") + QString::fromStdString(error.what()));
    }
}

void FilingCubit::listenToStore()
{
    QObject::disconnect(m_storeConnection);
    m_storeConnection = QObject::connect(&FiledPlanStore::revision(), &RevisionCounter::changed, this, [this] { onStoreRevision(); });
}

void FilingCubit::onStoreRevision()
{
    if (isClosed() || !state().handle) {
        return;
    }
    const QString id = state().handle->flightIdentifier;
    for (const FiledPlan& plan : m_store.loadAll()) {
        if (plan.flightIdentifier == id) {
            if (plan.status != state().status) {
                FilingSheetState next = state();
                next.status = plan.status;
                emit(next);
            }
            return;
        }
    }
}

QCoro::Task<void> FilingCubit::refreshStatus()
{
    auto self = guard();
    if (!state().handle) {
        co_return;
    }
    FilingService service = m_service;
    try {
        auto asking = service.retrievePlan(state().handle->flightIdentifier);
        const QJsonObject answer = co_await std::move(asking);
        if (!self || isClosed()) {
            co_return;
        }
        FilingSheetState next = state();
        next.status = filing_lifecycle::ratchetStatus(next.status, filing_lifecycle::statusFromEnvelope(answer));
        emit(next);
    } catch (const FilingException&) {
        // The view stays as it was; the polls keep asking.
    }
}

QCoro::Task<void> FilingCubit::cancel()
{
    auto self = guard();
    if (!state().handle) {
        co_return;
    }
    const FilingHandle handle = *state().handle;
    FilingSheetState busy = state();
    busy.phase = FilingPhase::actionInProgress;
    emit(busy);
    FilingService service = m_service;
    FiledPlanStore store = m_store;
    Clock* clock = &this->clock();
    try {
        auto cancelling = service.cancel(handle);
        co_await std::move(cancelling);
    } catch (const FilingException& error) {
        if (self && !isClosed()) {
            FilingSheetState back = state();
            back.phase = FilingPhase::filed;
            back.error = error.detail();
            emit(back);
        }
        co_return;
    }
    std::optional<QString> saveError;
    try {
        for (const FiledPlan& plan : store.loadAll()) {
            if (plan.flightIdentifier == handle.flightIdentifier) {
                store.save(plan.copyWith(clock->now(), FilingStatus::cancelled));
                break;
            }
        }
    } catch (const std::exception& error) {
        saveError = QStringLiteral("Cancelled with Flight Service, but this device could not record it: ") + QString::fromStdString(error.what());
    }
    if (!self || isClosed()) {
        co_return;
    }
    FilingSheetState done = state();
    done.phase = FilingPhase::filed;
    done.status = FilingStatus::cancelled;
    // A cancel that went through clears the failure of an earlier try.
    done.error = saveError;
    emit(done);
}

void FilingCubit::close()
{
    QObject::disconnect(m_storeConnection);
    stopPolling();
    Cubit<FilingSheetState>::close();
}

} // namespace qm
