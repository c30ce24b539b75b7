#include "presentation/adsb/adsb_radar_bloc.h"

#include "data/adsb/gdl90_service.h"

namespace qm {

AdsbRadarBloc::AdsbRadarBloc(Gdl90Service& receiver, Clock& clock, QObject* parent)
    : Bloc(AdsbRadarState{.receiverConnected = receiver.connectionState() == Gdl90ConnectionState::connected}, clock, parent),
      m_store(clock)
{
    on<SetAdsbRadarLayerVisible>([this](SetAdsbRadarLayerVisible e) { onSetVisible(e.visible); });
    on<ClearAdsbRadar>([this](ClearAdsbRadar) { onClear(); });
    on<NexradFrameReceived>([this](NexradFrameReceived e) { onFrame(e.frame); });
    on<FlushRadarSnapshot>([this](FlushRadarSnapshot) { onFlush(); });
    on<RadarReceiverConnectionChanged>([this](RadarReceiverConnectionChanged e) {
        AdsbRadarState next = state();
        next.receiverConnected = e.connected;
        emit(std::move(next));
    });
    on<RadarAgePulse>([this](RadarAgePulse) { onAgePulse(); });

    subscribe(&receiver.fisBService(), &FisBService::nexradStream, [this](const FisbNexradFrame& f) { add(NexradFrameReceived{f}); });
    subscribe(&receiver, &Gdl90Service::connectionStateStream,
              [this](Gdl90ConnectionState s) { add(RadarReceiverConnectionChanged{s == Gdl90ConnectionState::connected}); });
    every(kAgePulseMs, [this] { add(RadarAgePulse{}); });
}

void AdsbRadarBloc::close()
{
    m_coalesce.reset(); // the holder's timers go with it
    Bloc::close();
}

void AdsbRadarBloc::emitSnapshot(std::optional<QDateTime> pulse)
{
    FisbNexradStore::Snapshot snap = m_store.snapshot();
    AdsbRadarState next = state();
    next.blocks = std::make_shared<const std::vector<FisbNexradStoredBlock>>(std::move(snap.blocks));
    next.revision = snap.revision;
    next.newestReceipt = snap.newestReceipt;
    next.oldestPainted = snap.oldestPainted;
    if (pulse) {
        next.lastAgePulse = pulse;
    }
    emit(std::move(next));
}

void AdsbRadarBloc::onFrame(const FisbNexradFrame& frame)
{
    m_store.addFrame(frame);
    if (!m_visible || m_coalesce) {
        return; // stored; a burst goes out as one snapshot
    }
    m_coalesce = after(kCoalesceMs, [this] {
        m_coalesce.reset();
        if (!isClosed()) {
            add(FlushRadarSnapshot{});
        }
    });
}

void AdsbRadarBloc::onFlush()
{
    if (m_visible) {
        emitSnapshot();
    }
}

void AdsbRadarBloc::onSetVisible(bool visible)
{
    if (visible == m_visible) {
        return;
    }
    m_visible = visible;
    if (visible) {
        emitSnapshot();
    }
}

void AdsbRadarBloc::onClear()
{
    m_store.clear();
    emitSnapshot();
}

void AdsbRadarBloc::onAgePulse()
{
    if (m_visible && (!m_store.isEmpty() || state().hasBlocks())) {
        emitSnapshot(clock().now());
    }
}

} // namespace qm
