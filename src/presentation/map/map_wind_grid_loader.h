#pragma once

#include "core/utils/clock.h"
#include "core/utils/lat_lng_bounds.h"
#include "presentation/map/layer_status.h"
#include "presentation/map/map_layer_loader_context.h"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <memory>
#include <optional>

namespace qm {

// The animated wind overlay's grid for the visible area at the timeline's hour and the chosen
// level: kept while it still covers the view, taken from the source's cache when it can, fetched
// otherwise (an older request's answer is dropped). A failure marks the "wind" layer failed in
// the controller's `errored` set; a grid shown stamps its time in `fetchedAt`.
class MapWindGridLoader {
public:
    MapWindGridLoader(MapLayerLoaderContext context, QSet<QString>& errored, QHash<QString, QDateTime>& fetchedAt);
    ~MapWindGridLoader();
    MapWindGridLoader(const MapWindGridLoader&) = delete;
    MapWindGridLoader& operator=(const MapWindGridLoader&) = delete;

    // At once, or after the camera has rested for the debounce.
    void scheduleLoad(bool immediate);
    void load();
    // The grid and its bookkeeping go; `loading` says whether a new one is on its way.
    void forget(bool loading);

    LayerHealth health() const;
    const std::shared_ptr<const MapWindGrid>& grid() const { return m_grid; }
    const std::optional<LatLngBounds>& bounds() const { return m_bounds; }
    bool loading() const { return m_loading; }

private:
    QCoro::Task<void> fetch(int seq, int hour, WindLevel level, LatLngBounds request, double zoom);
    void cancelDebounce();

    MapLayerLoaderContext m_context;
    QSet<QString>& m_errored;
    QHash<QString, QDateTime>& m_fetchedAt;
    std::shared_ptr<const MapWindGrid> m_grid;
    bool m_loading = false;
    std::optional<LatLngBounds> m_bounds;
    double m_zoom = -1;
    int m_hour = -1;
    std::optional<QString> m_level;
    int m_requestSeq = 0;
    std::optional<Clock::TimerId> m_debounce;
    // Coroutines check it after every wait: the loader may be gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qm
