#pragma once

#include "core/bloc/bloc.h"
#include "data/adsb/fisb_nexrad_store.h"
#include "presentation/adsb/adsb_radar_event.h"
#include "presentation/adsb/adsb_radar_state.h"

#include <optional>

namespace qm {

class Gdl90Service;

// Turns the receiver's FIS-B NEXRAD frames into states for the receiver radar map layer. Every
// frame is stored; snapshots go out only while the layer is visible, at most one per 500 ms
// while frames arrive, and every 30 s while there is something to show (ages move and blocks
// older than 20 minutes go). One per process, made by the container over its receiver.
class AdsbRadarBloc : public Bloc<AdsbRadarEvent, AdsbRadarState> {
public:
    static constexpr qint64 kCoalesceMs = 500;
    static constexpr qint64 kAgePulseMs = 30'000;

    AdsbRadarBloc(Gdl90Service& receiver, Clock& clock, QObject* parent = nullptr);

    bool isLayerVisible() const { return m_visible; }
    const FisbNexradStore& store() const { return m_store; }

    void close() override;

private:
    void onFrame(const FisbNexradFrame& frame);
    void onFlush();
    void onSetVisible(bool visible);
    void onClear();
    void onAgePulse();
    void emitSnapshot(std::optional<QDateTime> pulse = std::nullopt);

    FisbNexradStore m_store;
    bool m_visible = false;
    std::optional<Clock::TimerId> m_coalesce;
};

} // namespace qm
