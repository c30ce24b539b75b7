#include "presentation/map/map_chart_controller.h"

#include "core/log/app_logger.h"
#include "core/preferences/preferences_store.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace qm {
namespace {
const QString kChartLog = QStringLiteral("MapScreen");
const QString kSelectedChartKey = QStringLiteral("selected_chart_type");
} // namespace

MapChartController::MapChartController(QString dataDirectory, PreferencesStore& preferences, Clock& clock, Camera camera,
    QObject* parent)
    : QObject(parent), m_dataDirectory(std::move(dataDirectory)),
      m_manager(std::make_unique<ChartTileManager>(m_dataDirectory)), m_preferences(preferences), m_clock(clock),
      m_camera(std::move(camera))
{
}

MapChartController::~MapChartController()
{
    if (m_boundTimer) {
        m_clock.cancel(*m_boundTimer);
    }
    if (m_background) {
        m_background->close();
    }
    m_manager->dispose();
}

int MapChartController::calculateMinNativeZoom(int minZoom, int maxZoom, double zoom)
{
    const int c = static_cast<int>(std::floor(zoom));
    if (c >= maxZoom - 3) {
        return maxZoom;
    }
    if (c < maxZoom - 5) {
        return std::clamp(maxZoom - 2, minZoom, maxZoom);
    }
    return std::clamp(maxZoom - 1, minZoom, maxZoom);
}

MapChartInputs MapChartController::inputs() const
{
    MapChartInputs in;
    in.key = m_selected;
    in.provider = m_provider;
    in.background = m_background;
    in.minNativeZoom = m_minNativeZoom;
    if (m_provider) {
        in.fileMinZoom = m_provider->minZoom();
        in.fileMaxZoom = m_provider->maxZoom();
    }
    return in;
}

std::pair<double, double> MapChartController::zoomLimits() const
{
    if (!m_provider) {
        return {3.0, 18.0};
    }
    return {m_provider->minZoom().value_or(3), m_provider->maxZoom().value_or(18)};
}

bool MapChartController::updateTileQuality(double zoom)
{
    if (!m_provider) {
        return false;
    }
    const int next = calculateMinNativeZoom(m_provider->minZoom().value_or(5), m_provider->maxZoom().value_or(11), zoom);
    if (next == m_minNativeZoom) {
        return false;
    }
    m_minNativeZoom = next;
    return true;
}

void MapChartController::setLoading(bool loading)
{
    if (m_loading != loading) {
        m_loading = loading;
        Q_EMIT changed();
    }
}

void MapChartController::enqueue(Operation operation)
{
    m_queue.push_back(std::move(operation));
    if (!m_running) {
        runQueue();
    }
}

QCoro::Task<void> MapChartController::runQueue()
{
    QPointer<MapChartController> self(this);
    m_running = true;
    while (self && !m_queue.empty()) {
        Operation next = std::move(m_queue.front());
        m_queue.pop_front();
        co_await next();
    }
    if (self) {
        m_running = false;
    }
}

void MapChartController::closeProviders()
{
    if (m_provider) {
        m_provider->close();
        m_provider.reset();
    }
    if (m_background) {
        m_background->close();
        m_background.reset();
    }
}

void MapChartController::load()
{
    setLoading(true);
    // The veil lifts after the bound even when the files take longer; their chart appears later.
    if (m_boundTimer) {
        m_clock.cancel(*m_boundTimer);
    }
    m_boundTimer = m_clock.schedule(kLoadBoundMs, [this] {
        m_boundTimer.reset();
        if (m_loading) {
            AppLogger::warning(kChartLog, QStringLiteral("Error loading charts (bounded): timed out after 15 s"));
            setLoading(false);
        }
    });
    enqueue([this]() -> QCoro::Task<void> { return loadInner(); });
}

void MapChartController::refresh()
{
    enqueue([this]() -> QCoro::Task<void> {
        setLoading(true);
        closeProviders();
        m_manager->dispose();
        co_return;
    });
    load();
}

void MapChartController::checkForNewCharts()
{
    m_manager->initialize();
    const int count = static_cast<int>(m_manager->getAvailableCharts().size());
    if (count != m_availableCount) {
        AppLogger::debug(kChartLog, QStringLiteral("Charts changed (%1 -> %2), refreshing...").arg(m_availableCount).arg(count));
        refresh();
    }
}

void MapChartController::switchTo(const QString& key)
{
    enqueue([this, key]() -> QCoro::Task<void> { return switchInner(key); });
}

void MapChartController::adoptInstalledChart(const QString& key)
{
    enqueue([this, key]() -> QCoro::Task<void> { return adoptInner(key); });
}

QCoro::Task<void> MapChartController::adoptInner(QString key)
{
    if (m_preferences.getString(kSelectedChartKey).has_value()) {
        co_return;
    }
    m_manager->initialize();
    const std::vector<ChartType> available = m_manager->getAvailableCharts();
    // Only a chart whose file is there: a failed open would store the base map as a choice.
    if (std::none_of(available.begin(), available.end(), [&key](const ChartType& c) { return c.id == key; })) {
        co_return;
    }
    AppLogger::debug(kChartLog, QStringLiteral("No chart chosen yet: showing the installed ") + key);
    co_await switchInner(key);
}

void MapChartController::release(std::function<void()> done)
{
    enqueue([this, done = std::move(done)]() -> QCoro::Task<void> {
        closeProviders();
        m_manager->dispose();
        Q_EMIT changed();
        if (done) {
            done();
        }
        co_return;
    });
}

QCoro::Task<bool> MapChartController::open(QString key)
{
    QPointer<MapChartController> self(this);
    std::shared_ptr<MBTilesTileProvider> provider = co_await m_manager->getProvider(key);
    if (!self || !provider) {
        co_return false;
    }
    auto background = std::make_shared<MBTilesTileProvider>(provider->path());
    co_await background->initialize();
    if (!self) {
        background->close();
        co_return false;
    }
    m_provider = std::move(provider);
    m_background = std::move(background);
    co_return true;
}

QCoro::Task<void> MapChartController::loadInner()
{
    QPointer<MapChartController> self(this);
    try {
        QString key = m_preferences.getString(kSelectedChartKey).value_or(kBaseMap);
        m_manager->initialize();
        m_available = m_manager->getAvailableCharts();
        m_availableCount = static_cast<int>(m_available.size());
        const bool installed = std::any_of(m_available.begin(), m_available.end(), [&key](const ChartType& c) { return c.id == key; });
        if (key != kBaseMap && !installed) {
            key = kBaseMap;
        }
        m_selected = key;
        if (key != kBaseMap) {
            const bool opened = co_await open(key);
            if (!self) {
                co_return;
            }
            if (opened) {
                m_minNativeZoom = calculateMinNativeZoom(m_provider->minZoom().value_or(5), m_provider->maxZoom().value_or(11), 6);
            } else {
                m_selected = kBaseMap;
            }
        }
    } catch (const std::exception& error) {
        if (!self) {
            co_return;
        }
        AppLogger::warning(kChartLog, QStringLiteral("Error loading charts: ") + QString::fromUtf8(error.what()));
        closeProviders();
        m_selected = kBaseMap;
    }
    if (m_boundTimer) {
        m_clock.cancel(*m_boundTimer);
        m_boundTimer.reset();
    }
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<void> MapChartController::switchInner(QString key)
{
    if (key == m_selected) {
        co_return;
    }
    QPointer<MapChartController> self(this);
    setLoading(true);
    closeProviders();
    m_preferences.setStringOffThread(kSelectedChartKey, key);
    if (key == kBaseMap) {
        m_selected = kBaseMap;
        m_loading = false;
        Q_EMIT changed();
        co_return;
    }
    bool opened = false;
    try {
        opened = co_await open(key);
    } catch (const std::exception& error) {
        if (!self) {
            co_return;
        }
        AppLogger::warning(kChartLog, QStringLiteral("Error switching chart: ") + QString::fromUtf8(error.what()));
    }
    if (!self) {
        co_return;
    }
    if (!opened) {
        // The chart cannot be shown: the map says so by showing the street map it really draws,
        // and the stored choice follows, so the next start does not try the broken file again.
        AppLogger::warning(kChartLog, QStringLiteral("Provider not found for chart: ") + key);
        closeProviders();
        m_selected = kBaseMap;
        m_preferences.setStringOffThread(kSelectedChartKey, kBaseMap);
        m_loading = false;
        Q_EMIT changed();
        co_return;
    }
    m_selected = key;
    const std::optional<MapCamera> camera = m_camera.read ? m_camera.read() : std::nullopt;
    double zoom = camera ? camera->zoom() : 6.0;
    const int maxZoom = m_provider->maxZoom().value_or(11);
    const int minZoom = m_provider->minZoom().value_or(5);
    const double clamped = std::clamp(zoom, double(minZoom), double(maxZoom));
    if (clamped != zoom && camera && m_camera.move) {
        m_camera.move(camera->center(), clamped);
    }
    zoom = clamped;
    m_minNativeZoom = calculateMinNativeZoom(minZoom, maxZoom, zoom);
    m_loading = false;
    Q_EMIT changed();
}

} // namespace qm
