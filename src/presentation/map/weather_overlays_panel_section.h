#pragma once

#include "core/utils/clock.h"
#include "presentation/map/layer_status.h"
#include "presentation/map/map_overlay_info.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace qm {

// The rows of the weather overlay registry in the layers panel: per overlay a switch and, when
// on, its status line, its timeline notes, its legend and its opacity slider.
class WeatherOverlaysPanelSection : public QWidget {
    Q_OBJECT
public:
    struct Lookups {
        std::function<bool(const QString&)> isOn;
        std::function<std::optional<double>(const QString&)> opacity;
        std::function<LayerHealth(const QString&)> health;
        std::function<std::optional<QDateTime>(const QString&)> fetchedAt;
    };
    struct Callbacks {
        std::function<void(const QString&, bool)> toggle;
        std::function<void(const QString&, double)> opacityChanged;
        std::function<void(const QString&, double)> opacityChangeEnd;
        std::function<void(const QString&)> retry;
    };

    static constexpr qint64 kStaleAfterMs = 1800 * 1000;

    WeatherOverlaysPanelSection(const std::vector<MapOverlayInfo>& overlays, Lookups lookups, Callbacks callbacks,
        int forecastOffsetMinutes, bool outsideConus, const Clock& clock, QWidget* parent = nullptr);
};

} // namespace qm
