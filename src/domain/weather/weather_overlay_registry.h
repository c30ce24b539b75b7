#pragma once

#include "domain/weather/weather_overlay.h"

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace qm {

// The catalogue of weather overlays the pilot can lay over the moving map, in a fixed order: the
// six built-in entries (two satellite images, forecast rain, cloud base, surface visibility, echo
// tops), then the animated wind once registerWind() ran. The map screen owns one and registers the
// wind overlay each time it starts; repeated registration never duplicates it.
class WeatherOverlayRegistry {
public:
    static inline const QString windId = QStringLiteral("wind");

    // weatherApiHost: scheme and host of the weather API; the WMS bases hang below it.
    explicit WeatherOverlayRegistry(const QString& weatherApiHost);

    // Removes every "wind" entry and appends the one wind definition at the end.
    void registerWind();

    // Snapshots in list order.
    std::vector<WeatherOverlay> overlays() const { return m_overlays; }
    std::vector<WeatherOverlay> wmsOverlays() const;
    // The WMS entries by draw order, lowest (drawn underneath) first.
    std::vector<WeatherOverlay> renderable() const;
    // Exact, case-sensitive id.
    std::optional<WeatherOverlay> byId(const QString& id) const;
    // Some forecast-mode entry passes isEnabled (latest-mode entries are not asked).
    bool hasEnabledForecastOverlay(const std::function<bool(const QString&)>& isEnabled) const;

    // Decoded images to keep for n WMS overlays switched on: 1000, plus 256 per overlay up to four.
    static int weatherOverlayImageCacheSize(int enabledWmsOverlays);

    // The overlays the status chrome lists: all but the animated wind, in the given order.
    static std::vector<WeatherOverlay> chromeStatusOverlays(const std::vector<WeatherOverlay>& overlays);
    // Names of the overlays that are on and whose tiles failed, in order.
    static QStringList erroredEnabledOverlayLabels(const std::vector<WeatherOverlay>& overlays,
        const std::function<bool(const QString&)>& isEnabled, const std::function<bool(const QString&)>& hasError);

    static WeatherOverlay windOverlay();

private:
    std::vector<WeatherOverlay> m_overlays;
};

} // namespace qm
