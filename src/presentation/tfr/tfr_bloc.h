#pragma once

#include "core/bloc/loading_bloc.h"
#include "presentation/tfr/tfr_event.h"
#include "presentation/tfr/tfr_state.h"

#include <memory>
#include <optional>

namespace qm {

class TfrDiskCache;
class WeatherService;

// The nationwide TFR list for the moving map. Loads it, refreshes it every 300 s from the first
// load on (whether that load succeeded or not), writes every fresh list to the disk cache, and
// when a load fails while it holds nothing serves the cached list, marked fromCache. It never
// drops what it holds on a failure.
class TfrBloc : public LoadingBloc<TfrEvent, TfrState> {
public:
    static constexpr qint64 kRefreshIntervalMs = 300'000;

    // The holder owns its weather API client and its disk cache.
    TfrBloc(std::unique_ptr<WeatherService> service, std::unique_ptr<TfrDiskCache> cache, Clock& clock,
            QObject* parent = nullptr);
    ~TfrBloc() override;

private:
    QCoro::Task<> onLoad();
    QCoro::Task<> onRefresh();
    void onClear();
    // Writes without waiting; the cache logs its own failures.
    void saveToCache(const std::vector<Tfr>& tfrs, const QDateTime& fetchedAt);

    std::unique_ptr<WeatherService> m_service;
    std::unique_ptr<TfrDiskCache> m_cache;
};

} // namespace qm
