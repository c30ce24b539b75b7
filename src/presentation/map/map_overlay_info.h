#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace qm {

// What the layers panel and the switches need to know of one weather overlay of the overlay
// registry. The registry hands its overlays to the map in this form (MapScreen::setWeatherOverlays),
// so the panel depends on nothing more of it.
struct MapOverlayInfo {
    QString id;
    QString name;
    // Drawn by forecast layer name (follows the timeline) rather than always its latest frame.
    bool forecastByLayerName = false;
    double defaultOpacity = 0.7;
    // How old the latest frame may be, for overlays that always show it.
    std::optional<qint64> refreshIntervalMs;
    // A tile overlay (sizes the weather tile cache).
    bool tiles = true;
    // The note the overlay gives for a timeline offset in minutes ("showing +12h — end of
    // forecast"), or none.
    std::function<std::optional<QString>(int offsetMinutes)> forecastLimitNote;
    // The legend drawn under the overlay's row; none for no legend.
    std::function<QWidget*()> legend;
};

} // namespace qm
