#pragma once

#include "core/config/endpoints.h"
#include "data/charts/chart_tile_manager.h"

#include <QMainWindow>

#include <qcoro/qcorotask.h>

namespace qm {

class MapView;

// The application's one top-level window, titled "Quillmarsh"; the root view lives inside it.
// Until the map screen exists it shows the map view with the street map and the first
// installed offline chart.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    // Tests pass endpoints on 127.0.0.1.
    explicit MainWindow(const Endpoints& endpoints, QWidget* parent = nullptr);

    MapView* mapView() const { return m_map; }

private:
    QCoro::Task<void> showInstalledChart();

    MapView* m_map;
    ChartTileManager m_charts;
};

} // namespace qm
