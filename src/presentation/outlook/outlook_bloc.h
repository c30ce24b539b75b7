#pragma once

#include "core/bloc/loading_bloc.h"
#include "presentation/outlook/outlook_event.h"
#include "presentation/outlook/outlook_state.h"

#include <memory>
#include <optional>

namespace qm {

class WeatherService;

// The map screen's holder of the convective outlooks by day, the forecast timeline's offset and
// the convective and forecast radar switches. Switching the convective layer on with nothing held
// loads all days; choosing an offset in a day not held loads that day while the layer is on. An
// all-days load that brings outlooks starts the 300 s refresh once; a failed load keeps what is
// held. Made and closed by the map screen.
class OutlookBloc : public LoadingBloc<OutlookEvent, OutlookState> {
public:
    static constexpr qint64 kRefreshIntervalMs = 300'000;

    // The holder owns its weather API client.
    OutlookBloc(std::unique_ptr<WeatherService> service, Clock& clock, QObject* parent = nullptr);
    ~OutlookBloc() override;

private:
    QCoro::Task<> onLoadDay(int day);
    QCoro::Task<> onLoadAll();
    void onSelectOffset(int minutes);
    void onToggleConvective(bool enabled);
    void onToggleForecastRadar(bool enabled);
    void onRefresh();
    void onClear();
    void startAutoRefresh();

    std::unique_ptr<WeatherService> m_service;
};

} // namespace qm
