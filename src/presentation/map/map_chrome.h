#pragma once

#include "presentation/map/map_layer_inputs.h"
#include "presentation/navigation/info_box_figures.h"

#include <QPointer>
#include <QPointF>
#include <QRect>

#include <functional>
#include <optional>
#include <vector>

class QScrollArea;
class QToolButton;
class QWidget;

namespace qm {

class ChartSelector;
class Clock;
class FlightRecordingIndicator;
class MapLayerController;
class MapLayerErrorIndicator;
class MapLayersPanel;
class MapStatusBar;
class MapView;
class NavigationInfoBar;
class NoChartNote;
class SyncBloc;

// How the map buttons look: which panel is open, the fix, following and the camera's turn.
struct MapButtonLook {
    bool chartsOpen = false;
    bool layersOpen = false;
    bool following = false;
    bool fix = false;
    MapOrientation orientation = MapOrientation::northUp;
    // The camera's rotation, read only in free orientation (none: no camera).
    std::optional<double> rotation;
};

// The map screen's chrome: the widgets over the map (info bar, button column, layer error chip,
// flight recording chip, status bar, chart selector, layers panel, loading veil, "No chart
// installed" card) and where each goes for the window's size and the route panel. Every widget
// is a direct child of the screen; the screen decides what they show and wires what they do.
class MapChrome {
public:
    static constexpr int kButtonSize = 40;
    static constexpr int kEdge = 12;

    struct Hooks {
        // Whether the "No chart installed" card is wanted now.
        std::function<bool()> noChartWanted;
        // The open ground's top moved.
        std::function<void()> placed;
        // A click beside an open panel.
        std::function<void()> closePanels;
    };

    // The error chip keeps clear of the own aircraft and the targets in `inputs`.
    MapChrome(QWidget& screen, MapView& map, const MapLayerInputs& inputs, MapLayerController& layers, Clock& clock, Hooks hooks);

    // The status bar comes once the sync holder is found.
    void addStatusBar(SyncBloc* sync);

    QToolButton* searchButton() const { return m_searchButton; }
    QToolButton* chartsButton() const { return m_chartsButton; }
    QToolButton* layersButton() const { return m_layersButton; }
    QToolButton* followButton() const { return m_followButton; }
    QToolButton* orientationButton() const { return m_orientationButton; }
    MapLayerErrorIndicator* errorChip() const { return m_errorChip; }
    MapStatusBar* statusBar() const { return m_statusBar; }
    FlightRecordingIndicator* recording() const { return m_recording; }
    ChartSelector* chartSelector() const { return m_chartSelector; }
    MapLayersPanel* layersPanel() const { return m_layersPanel; }
    // The panel reads the layer controller: the screen drops it before the controller goes.
    void dropLayersPanel();

    void setButtons(const MapButtonLook& look);
    // The info bar's figures, or none to hide it.
    void setInfoBar(const std::optional<InfoBarContent>& content);
    // Which of the panels and the veil show.
    void setPanels(bool chartsOpen, bool layersOpen, bool loading);
    QWidget* routePanel() const { return m_routePanel; }
    void setRoutePanel(QWidget* panel) { m_routePanel = panel; }

    // Lays every widget out for the screen's size.
    void place();
    void placeErrorChip();
    void placeNoChartNote();
    // Below the top bar (or the route panel and its figures) and above the status bar.
    QRect openArea() const;

    // Where the own aircraft (first, when there is a fix) and the targets of `inputs` are on the
    // screen; none before the map has a camera. Chips and cards over the map keep clear of them.
    static std::vector<QPointF> markPoints(const MapView& map, const MapLayerInputs& inputs);
    // Whether `place` leaves every point's marker and tag (about 40 px across) uncovered.
    static bool clearOfMarks(const QRect& place, const std::vector<QPointF>& marks);

private:
    int clearance() const;

    QWidget& m_screen;
    MapView& m_map;
    const MapLayerInputs& m_inputs;
    Hooks m_hooks;
    QWidget* m_infoBarArea = nullptr;
    NavigationInfoBar* m_infoBar = nullptr;
    QScrollArea* m_infoScroll = nullptr;
    // Where the map's open ground starts below the top bar.
    int m_top = kEdge;
    QWidget* m_controls = nullptr;
    QScrollArea* m_controlsScroll = nullptr;
    QPointer<QWidget> m_routePanel;
    bool m_infoBarShown = false;
    QToolButton* m_searchButton = nullptr;
    QToolButton* m_chartsButton = nullptr;
    QToolButton* m_layersButton = nullptr;
    QToolButton* m_followButton = nullptr;
    QToolButton* m_orientationButton = nullptr;
    MapLayerErrorIndicator* m_errorChip = nullptr;
    MapStatusBar* m_statusBar = nullptr;
    FlightRecordingIndicator* m_recording = nullptr;
    QWidget* m_panelCatcher = nullptr;
    ChartSelector* m_chartSelector = nullptr;
    MapLayersPanel* m_layersPanel = nullptr;
    QWidget* m_veil = nullptr;
    NoChartNote* m_noChart = nullptr;
};

} // namespace qm
