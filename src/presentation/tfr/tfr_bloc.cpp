#include "presentation/tfr/tfr_bloc.h"

#include "core/error/error_message.h"
#include "core/log/app_logger.h"
#include "data/weather/tfr_disk_cache.h"
#include "data/weather/weather_service.h"

#include <exception>

namespace qm {
namespace {

const QString kTfrBlocLog = QStringLiteral("TfrBloc");

} // namespace

TfrBloc::TfrBloc(std::unique_ptr<WeatherService> service, std::unique_ptr<TfrDiskCache> cache, Clock& clock, QObject* parent)
    : LoadingBloc(TfrState{}, clock, parent), m_service(std::move(service)), m_cache(std::move(cache))
{
    on<LoadTfrs>([this](LoadTfrs) { return onLoad(); });
    on<RefreshTfrs>([this](RefreshTfrs) { return onRefresh(); });
    on<ClearTfrs>([this](ClearTfrs) { onClear(); });
}

TfrBloc::~TfrBloc() = default;

QCoro::Task<> TfrBloc::onLoad()
{
    auto self = guard();
    AppLogger::debug(kTfrBlocLog, QStringLiteral("LoadTfrs"));
    emit(state().copyWith(TfrStatus::loading));
    auto fetching = fetch(m_service->getTfrs());
    auto got = co_await std::move(fetching);
    if (!got) {
        co_return;
    }
    if (!got->failure) {
        std::vector<Tfr>& tfrs = *got->value;
        const QDateTime now = clock().now().toLocalTime();
        AppLogger::debug(kTfrBlocLog, QStringLiteral("Loaded %1 TFRs").arg(tfrs.size()));
        saveToCache(tfrs, now);
        emit(state().copyWith(TfrStatus::loaded, std::move(tfrs), std::nullopt, now, false, true));
    } else {
        const QString error = errorMessage(got->failure);
        AppLogger::debug(kTfrBlocLog, QStringLiteral("Error loading TFRs: ") + error);
        std::optional<TfrDiskCache::Entry> cached;
        if (state().tfrs.empty()) {
            auto loading = m_cache->load();
            cached = co_await std::move(loading);
            if (!self || isClosed()) {
                co_return;
            }
        }
        if (cached && state().tfrs.empty()) {
            const QDateTime fetchedAt = cached->fetchedAt.toLocalTime();
            AppLogger::debug(kTfrBlocLog, QStringLiteral("serving %1 cached TFRs from %2")
                                               .arg(cached->tfrs.size())
                                               .arg(cached->fetchedAt.toString(Qt::ISODate)));
            emit(state().copyWith(TfrStatus::loaded, std::move(cached->tfrs), error, fetchedAt, true));
        } else {
            emit(state().copyWith(TfrStatus::error, std::nullopt, error));
        }
    }
    if (!isRefreshRunning()) {
        startRefresh(kRefreshIntervalMs, [this] { add(RefreshTfrs{}); });
    }
}

QCoro::Task<> TfrBloc::onRefresh()
{
    AppLogger::debug(kTfrBlocLog, QStringLiteral("RefreshTfrs"));
    auto fetching = fetch(m_service->getTfrs());
    auto got = co_await std::move(fetching);
    if (!got) {
        co_return;
    }
    if (got->failure) {
        const QString error = errorMessage(got->failure);
        AppLogger::debug(kTfrBlocLog, QStringLiteral("Error refreshing TFRs: ") + error);
        emit(state().copyWith(TfrStatus::error, std::nullopt, error));
        co_return;
    }
    std::vector<Tfr>& tfrs = *got->value;
    const QDateTime now = clock().now().toLocalTime();
    AppLogger::debug(kTfrBlocLog, QStringLiteral("Refreshed %1 TFRs").arg(tfrs.size()));
    saveToCache(tfrs, now);
    emit(state().copyWith(TfrStatus::loaded, std::move(tfrs), std::nullopt, now, false, true));
}

void TfrBloc::onClear()
{
    AppLogger::debug(kTfrBlocLog, QStringLiteral("ClearTfrs"));
    stopRefresh();
    emit(TfrState{});
}

void TfrBloc::saveToCache(const std::vector<Tfr>& tfrs, const QDateTime& fetchedAt)
{
    // The cache writes at once and reports its own failures, so nothing waits for it.
    QCoro::Task<> saving = m_cache->save(tfrs, fetchedAt);
    Q_UNUSED(saving);
}

} // namespace qm
