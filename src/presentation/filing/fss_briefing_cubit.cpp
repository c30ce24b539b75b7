#include "presentation/filing/fss_briefing_cubit.h"

#include "core/log/app_logger.h"
#include "core/utils/run_in_worker.h"

namespace qm {

FssBriefingCubit::FssBriefingCubit(FilingService service, FssBriefingCache cache, Clock& clock, QObject* parent)
    : Cubit<FssBriefingState>(FssBriefingState{}, clock, parent), m_service(std::move(service)), m_cache(std::move(cache))
{
}

LmfsFields FssBriefingCubit::briefingFields(const IcaoFlightPlan& plan)
{
    LmfsFields fields = plan.toLmfsFields();
    bool corridor = false;
    for (auto& [key, value] : fields) {
        if (key == QLatin1String("routeCorridorWidth")) {
            value = QStringLiteral("50");
            corridor = true;
        } else if (key == QLatin1String("flightDuration") && value == QLatin1String("PT0H0M")) {
            value = QStringLiteral("PT1H0M");
        }
    }
    if (!corridor) {
        fields.append({QStringLiteral("routeCorridorWidth"), QStringLiteral("50")});
    }
    return fields;
}

QCoro::Task<void> FssBriefingCubit::load(IcaoFlightPlan plan)
{
    auto self = guard();
    emit(FssBriefingState{});
    const QString departure = plan.departure;
    const QString destination = plan.destination;
    // Copies for the worker and for the request: the holder may go while they run.
    const FssBriefingCache cache = m_cache;
    const FilingService service = m_service;

    auto reading = runInWorker([cache, departure, destination]() -> std::shared_ptr<const FssBriefing> {
        const std::optional<CachedFssBriefing> saved = cache.load(departure, destination);
        if (!saved) {
            return nullptr;
        }
        return std::make_shared<const FssBriefing>(FssBriefing::fromResponse(saved->response, saved->receivedAt));
    });
    std::shared_ptr<const FssBriefing> saved = co_await std::move(reading);
    if (!self || isClosed()) {
        co_return;
    }
    if (saved) {
        FssBriefingState state;
        state.phase = FssBriefingPhase::loaded;
        state.briefing = std::move(saved);
        state.fromCache = true;
        emit(std::move(state));
    }

    std::optional<QString> failure;
    try {
        LmfsFields fields = briefingFields(plan);
        auto requesting = service.routeBriefing(std::move(fields));
        QJsonObject response = co_await std::move(requesting);
        if (!self || isClosed()) {
            co_return;
        }
        Clock* clock = &this->clock();
        const QDateTime now = clock->now().toUTC();
        auto saving = runInWorker([cache, departure, destination, response, now]() -> std::shared_ptr<const FssBriefing> {
            cache.save(departure, destination, response);
            return std::make_shared<const FssBriefing>(FssBriefing::fromResponse(response, now));
        });
        std::shared_ptr<const FssBriefing> fresh = co_await std::move(saving);
        if (!self || isClosed()) {
            co_return;
        }
        FssBriefingState state;
        state.phase = FssBriefingPhase::loaded;
        state.briefing = std::move(fresh);
        emit(std::move(state));
    } catch (const FilingException& e) {
        failure = e.detail();
    } catch (const std::exception& e) {
        AppLogger::debug(QStringLiteral("FssBriefingCubit"), QStringLiteral("briefing failed: ") + QString::fromUtf8(e.what()));
        failure = kGenericFailure;
    }
    if (failure && self && !isClosed()) {
        failRefresh(*failure);
    }
}

void FssBriefingCubit::failRefresh(const QString& message)
{
    const FssBriefingState& current = state();
    if (current.phase == FssBriefingPhase::loaded && current.fromCache) {
        FssBriefingState kept = current;
        kept.refreshError = message;
        emit(std::move(kept));
        return;
    }
    FssBriefingState failed;
    failed.phase = FssBriefingPhase::error;
    failed.errorMessage = message;
    emit(std::move(failed));
}

} // namespace qm
