#pragma once

#include "core/utils/clock.h"
#include "presentation/map/layer_status.h"

#include <QFrame>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace qm {

class MapLayerController;

// The floating layers panel of the map: six collapsible sections (WEATHER, REPORTS, TRAFFIC,
// OWNSHIP, AIRSPACE, MAP) of switch rows keyed "overlay_toggle_" + label, with each switched-on
// layer's status line, chips, notes and opacity sliders. Everything it shows and changes is the
// controller's; it rebuilds (once per turn of the event loop, never under a dragged slider)
// whenever the controller changes.
class MapLayersPanel : public QFrame {
    Q_OBJECT
public:
    // A little wider than the 180 the rows were laid out for, so the status chips and the
    // coverage warning fit at our font sizes.
    static constexpr int kWidth = 200;

    MapLayersPanel(MapLayerController& layers, const Clock& clock, QWidget* parent = nullptr);

    // Rebuilds now (tests and the gallery; the panel otherwise rebuilds on its own).
    void rebuild();
    // As tall as its rows (the screen caps it to the room it has).
    QSize sizeHint() const override;

private:
    void scheduleRebuild();
    QWidget* section(int section, const QString& title, const std::function<void(QVBoxLayout*)>& rows);
    QWidget* toggle(const QString& label, bool value, std::function<void(bool)> onChanged);
    QWidget* statusRow(const QString& label, const QString& layerId, LayerHealth health, std::optional<QDateTime> lastUpdated,
        std::optional<qint64> staleAfterMs, std::function<void()> onRetry);
    void addWeather(QVBoxLayout* rows);
    void addWindSection(QVBoxLayout* rows);
    void addReports(QVBoxLayout* rows);
    void addTraffic(QVBoxLayout* rows);
    void addAirspace(QVBoxLayout* rows);
    void addMap(QVBoxLayout* rows);
    QWidget* obstacleLegend();
    void watchSlider(QWidget* slider);

    MapLayerController& m_layers;
    const Clock& m_clock;
    QScrollArea* m_scroll = nullptr;
    bool m_rebuildQueued = false;
    int m_dragging = 0;
    bool m_rebuildAfterDrag = false;
};

} // namespace qm
