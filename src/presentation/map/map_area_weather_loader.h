#pragma once

#include "core/utils/clock.h"
#include "core/utils/lat_lng_bounds.h"
#include "presentation/map/map_layer_loader_context.h"

#include <qcoro/qcorotask.h>

#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace qm {

// The weather of the visible area while the METAR overlay or the PIREPs are on: METARs of a
// sample of significant airports when zoomed out (or of every station near the centre when
// zoomed in, or when no sample can be made), the winds aloft around the centre and the PIREPs
// in view. A pan that stays inside what was asked last asks nothing.
class MapAreaWeatherLoader {
public:
    explicit MapAreaWeatherLoader(MapLayerLoaderContext context);
    ~MapAreaWeatherLoader();
    MapAreaWeatherLoader(const MapAreaWeatherLoader&) = delete;
    MapAreaWeatherLoader& operator=(const MapAreaWeatherLoader&) = delete;

    // Once the camera has rested for the debounce (nothing while both layers are off).
    void scheduleLoad();
    // `force` asks again even when the area was asked already.
    void load(bool force);

    const std::optional<LatLngBounds>& lastFetchBounds() const { return m_lastFetchBounds; }
    // The sampled stations, while the zoomed-out sample is in use.
    const std::optional<QSet<QString>>& significantStations() const { return m_significantStations; }

private:
    QCoro::Task<void> loadSignificantAirportMetars(LatLngBounds box);

    MapLayerLoaderContext m_context;
    std::optional<LatLngBounds> m_lastFetchBounds;
    std::optional<QSet<QString>> m_significantStations;
    std::optional<Clock::TimerId> m_debounce;
    // Coroutines check it after every wait: the loader may be gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qm
