#pragma once

#include "core/utils/clock.h"
#include "domain/weather/wind_level.h"
#include "presentation/map/layer_status.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

namespace qm {

// What the wind section of the layers panel shows and where its actions go; the map screen fills
// it on every rebuild of the panel.
struct WindOverlayPanelInputs {
    bool enabled = false;
    WindLevel level = WindLevel::surface;
    double opacity = 0.85;
    LayerHealth health = LayerHealth::ok;
    std::optional<QDateTime> validTime;
    bool outsideCoverage = false;
    std::function<void(bool)> onToggle;
    std::function<void(WindLevel)> onLevelChanged;
    std::function<void(double)> onOpacityChanged;
    std::function<void(double)> onOpacityChangeEnd;
    std::function<void()> onRetry;
};

// The animated wind's section of the layers panel: the switch row "Wind (Animated)", and while it
// is on the six level chips, the layer's status line, the wind-speed legend and the opacity
// slider. Keeps no state.
class WindOverlayPanelSection : public QWidget {
    Q_OBJECT
public:
    WindOverlayPanelSection(WindOverlayPanelInputs inputs, const Clock& clock, QWidget* parent = nullptr);

    static constexpr qint64 kStaleAfterMs = 1'800'000;

private:
    QWidget* toggleRow();
    QWidget* levelChips();

    WindOverlayPanelInputs m_inputs;
};

} // namespace qm
