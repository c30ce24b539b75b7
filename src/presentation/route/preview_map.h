#pragma once

#include "core/utils/lat_lng.h"

#include <QColor>
#include <QWidget>

#include <vector>

namespace qm {

class Clock;
class MapView;
class TileImageCache;
class TileNetwork;
struct Endpoints;

// The street-map tiles a preview draws under its lines; without them the preview draws on the
// dark map background alone.
struct PreviewMapTiles {
    TileNetwork* network = nullptr;
    TileImageCache* cache = nullptr;
    Clock* clock = nullptr;
    const Endpoints* endpoints = nullptr;
};

struct PreviewMapLine {
    std::vector<LatLng> points;
    QColor color;
    bool dashed = false;
};

// A small map that cannot be panned, zoomed or turned, fitted to its lines and markers with 28 px
// of padding: a solid line 3 wide with a dark magenta border, or a dashed one 2 wide; dots of 8 px
// (#E879F9, white rim) at the markers. Fewer than two positions in all: "No plottable fixes to draw".
class PreviewMap : public QWidget {
    Q_OBJECT
public:
    PreviewMap(std::vector<PreviewMapLine> lines, std::vector<LatLng> markers, int height, PreviewMapTiles tiles = {},
               QWidget* parent = nullptr);

    bool isPlottable() const { return m_plottable; }
    MapView* mapView() const { return m_map; }

    // The positions the camera is fitted to (every line point and marker).
    static std::vector<LatLng> allPositions(const std::vector<PreviewMapLine>& lines, const std::vector<LatLng>& markers);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fit();

    std::vector<PreviewMapLine> m_lines;
    std::vector<LatLng> m_markers;
    bool m_plottable = false;
    MapView* m_map = nullptr;
    // Without tiles: the lines are drawn here on a plain fitted camera.
    std::vector<LatLng> m_positions;
};

} // namespace qm
