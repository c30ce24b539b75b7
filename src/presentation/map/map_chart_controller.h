#pragma once

#include "core/utils/clock.h"
#include "data/charts/chart_tile_manager.h"
#include "platform/map/map_camera.h"
#include "presentation/map/map_layer_inputs.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

class PreferencesStore;

// The map screen's offline charts: loads the saved chart at start (the veil lifts after 15 s at
// most), switches charts from the selector, reloads when chart files come or go, and releases the
// files for an update. Operations run one at a time in the order asked, so no reader is ever left
// open without an owner; a chart whose file fails falls back to the street map and stores it.
class MapChartController : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kLoadBoundMs = 15'000;
    static inline const QString kBaseMap = QStringLiteral("base_map");

    struct Camera {
        std::function<std::optional<MapCamera>()> read;
        std::function<bool(const LatLng&, double)> move;
    };

    MapChartController(QString dataDirectory, PreferencesStore& preferences, Clock& clock, Camera camera,
        QObject* parent = nullptr);
    ~MapChartController() override;

    void load();
    void refresh();
    // Runs refresh when the number of chart files changed since the last load.
    void checkForNewCharts();
    void switchTo(const QString& key);
    // A chart the pilot has just installed becomes the map's chart while no chart was ever
    // chosen; a stored choice, the base map included, is kept. Runs after the operations asked
    // before it, so a refresh for the new file has listed it.
    void adoptInstalledChart(const QString& key);
    // Closes both readers and the manager so the files can be replaced; done() when released.
    void release(std::function<void()> done);

    bool isLoading() const { return m_loading; }
    const QString& selectedKey() const { return m_selected; }
    const std::vector<ChartType>& availableCharts() const { return m_available; }
    // The chart layers' inputs.
    MapChartInputs inputs() const;
    // Minimum and maximum camera zoom the chart allows (3 and 18 without one).
    std::pair<double, double> zoomLimits() const;
    // Recomputes the tile quality for a camera zoom; true when it changed.
    bool updateTileQuality(double zoom);
    // The lowest level the chart layer fetches at a camera zoom.
    static int calculateMinNativeZoom(int minZoom, int maxZoom, double zoom);

Q_SIGNALS:
    void changed();

private:
    using Operation = std::function<QCoro::Task<void>()>;
    void enqueue(Operation operation);
    QCoro::Task<void> runQueue();
    QCoro::Task<void> loadInner();
    QCoro::Task<void> switchInner(QString key);
    QCoro::Task<void> adoptInner(QString key);
    void closeProviders();
    void setLoading(bool loading);
    // Opens the chart and its background reader; none when the file is missing.
    QCoro::Task<bool> open(QString key);

    QString m_dataDirectory;
    std::unique_ptr<ChartTileManager> m_manager;
    PreferencesStore& m_preferences;
    Clock& m_clock;
    Camera m_camera;
    QString m_selected = kBaseMap;
    std::shared_ptr<MBTilesTileProvider> m_provider;
    std::shared_ptr<MBTilesTileProvider> m_background;
    std::vector<ChartType> m_available;
    int m_availableCount = 0;
    bool m_loading = true;
    int m_minNativeZoom = 10;
    std::optional<Clock::TimerId> m_boundTimer;
    std::deque<Operation> m_queue;
    bool m_running = false;
};

} // namespace qm
