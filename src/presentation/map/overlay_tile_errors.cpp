/*
 * Keeps the failure times of each layer in a sliding window and latches the layer once the window
 * holds enough.
 */
#include "presentation/map/overlay_tile_errors.h"

namespace qm {

bool OverlayTileErrors::record(const QString& layerId, qint64 nowMs)
{
    if (m_errored.contains(layerId)) {
        return false;
    }
    std::deque<qint64>& times = m_times[layerId];
    times.push_back(nowMs);
    // Times must arrive in rising order; one exactly 6000 ms old still counts.
    while (!times.empty() && times.front() < nowMs - kWindowMs) {
        times.pop_front();
    }
    if (static_cast<int>(times.size()) >= kThreshold) {
        m_errored.insert(layerId);
        return true;
    }
    return false;
}

void OverlayTileErrors::clear(const QString& layerId)
{
    m_errored.remove(layerId);
    m_times.remove(layerId);
}

} // namespace qm
