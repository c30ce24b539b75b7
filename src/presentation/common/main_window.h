#pragma once

#include "core/config/endpoints.h"
#include "data/charts/chart_tile_manager.h"

#include <QMainWindow>

#include <qcoro/qcorotask.h>

namespace qm {

class AppRouter;
class HolderScope;
class MapView;

// The application's one top-level window, titled "Quillmarsh"; the root view lives inside it.
// It shows the router's scaffold; until the map screen exists the map tab shows the map view with
// the street map and the first installed offline chart.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    // Tests pass endpoints on 127.0.0.1.
    explicit MainWindow(const Endpoints& endpoints, QWidget* parent = nullptr);

    MapView* mapView() const { return m_map; }
    AppRouter* router() const { return m_router; }
    // The session's holders, above every page.
    HolderScope* sessionScope() const { return m_session; }

private:
    QCoro::Task<void> showInstalledChart();

    MapView* m_map;
    HolderScope* m_session;
    AppRouter* m_router;
    ChartTileManager m_charts;
};

} // namespace qm
