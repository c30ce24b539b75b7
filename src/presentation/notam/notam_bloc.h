#pragma once

#include "core/bloc/loading_bloc.h"
#include "presentation/notam/notam_event.h"
#include "presentation/notam/notam_state.h"

#include <memory>
#include <optional>

namespace qm {

class WeatherService;

// The NOTAMs of one location (the airport screen's selection). The 600 s refresh starts after the
// first load that returned NOTAMs and fetches only while NOTAMs and a location are held. An answer
// for a location that is no longer the held one is dropped, so one airport's NOTAMs never show
// under another. A failure keeps what is held.
class NotamBloc : public LoadingBloc<NotamEvent, NotamState> {
public:
    static constexpr qint64 kRefreshIntervalMs = 600'000;

    // The holder owns its weather API client.
    NotamBloc(std::unique_ptr<WeatherService> service, Clock& clock, QObject* parent = nullptr);
    ~NotamBloc() override;

private:
    QCoro::Task<> onLoad(QString location);
    QCoro::Task<> onRefresh();
    void onClear();
    void startAutoRefresh();

    std::unique_ptr<WeatherService> m_service;
};

} // namespace qm
