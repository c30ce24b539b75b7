#include "presentation/tfr/tfr_bloc.h"

#include "core/log/app_logger.h"
#include "data/weather/tfr_disk_cache.h"
#include "data/weather/weather_service.h"

#include <exception>

namespace qm {
namespace {

const QString kTfrBlocLog = QStringLiteral("TfrBloc");

// The text an error becomes in the state.
QString tfrErrorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

TfrBloc::TfrBloc(std::unique_ptr<WeatherService> service, std::unique_ptr<TfrDiskCache> cache, Clock& clock, QObject* parent)
    : Bloc(TfrState{}, clock, parent), m_service(std::move(service)), m_cache(std::move(cache))
{
    on<LoadTfrs>([this](LoadTfrs) { return onLoad(); });
    on<RefreshTfrs>([this](RefreshTfrs) { return onRefresh(); });
    on<ClearTfrs>([this](ClearTfrs) { onClear(); });
}

TfrBloc::~TfrBloc() = default;

void TfrBloc::close()
{
    stopAutoRefresh();
    Bloc::close();
}

QCoro::Task<> TfrBloc::onLoad()
{
    auto self = guard();
    AppLogger::debug(kTfrBlocLog, QStringLiteral("LoadTfrs"));
    emit(state().copyWith(TfrStatus::loading));
    std::vector<Tfr> tfrs;
    std::exception_ptr failure;
    try {
        auto fetching = m_service->getTfrs();
        tfrs = co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || isClosed()) {
        co_return;
    }
    if (!failure) {
        const QDateTime now = clock().now().toLocalTime();
        AppLogger::debug(kTfrBlocLog, QStringLiteral("Loaded %1 TFRs").arg(tfrs.size()));
        saveToCache(tfrs, now);
        emit(state().copyWith(TfrStatus::loaded, std::move(tfrs), std::nullopt, now, false, true));
    } else {
        const QString error = tfrErrorText(failure);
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
    if (!m_refreshTimer) {
        startAutoRefresh();
    }
}

QCoro::Task<> TfrBloc::onRefresh()
{
    auto self = guard();
    AppLogger::debug(kTfrBlocLog, QStringLiteral("RefreshTfrs"));
    std::vector<Tfr> tfrs;
    std::exception_ptr failure;
    try {
        auto fetching = m_service->getTfrs();
        tfrs = co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || isClosed()) {
        co_return;
    }
    if (failure) {
        const QString error = tfrErrorText(failure);
        AppLogger::debug(kTfrBlocLog, QStringLiteral("Error refreshing TFRs: ") + error);
        emit(state().copyWith(TfrStatus::error, std::nullopt, error));
        co_return;
    }
    const QDateTime now = clock().now().toLocalTime();
    AppLogger::debug(kTfrBlocLog, QStringLiteral("Refreshed %1 TFRs").arg(tfrs.size()));
    saveToCache(tfrs, now);
    emit(state().copyWith(TfrStatus::loaded, std::move(tfrs), std::nullopt, now, false, true));
}

void TfrBloc::onClear()
{
    AppLogger::debug(kTfrBlocLog, QStringLiteral("ClearTfrs"));
    stopAutoRefresh();
    emit(TfrState{});
}

void TfrBloc::startAutoRefresh()
{
    stopAutoRefresh();
    m_refreshTimer = every(kRefreshIntervalMs, [this] { add(RefreshTfrs{}); });
}

void TfrBloc::stopAutoRefresh()
{
    if (m_refreshTimer) {
        cancelTimer(*m_refreshTimer);
        m_refreshTimer.reset();
    }
}

void TfrBloc::saveToCache(const std::vector<Tfr>& tfrs, const QDateTime& fetchedAt)
{
    // The cache writes at once and reports its own failures, so nothing waits for it.
    QCoro::Task<> saving = m_cache->save(tfrs, fetchedAt);
    Q_UNUSED(saving);
}

} // namespace qm
