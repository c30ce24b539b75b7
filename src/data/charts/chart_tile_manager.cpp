/*
 * Resolves catalogue entries to files on disk and keeps at most one reader per chart id in a
 * shared map. getProvider() registers its reader there before it waits for the opening, then
 * checks that the entry is still its own. A newer call for the same id or dispose() takes the
 * entry away, which tells the overtaken opening to give up its reader.
 */
#include "data/charts/chart_tile_manager.h"

#include "core/log/app_logger.h"

#include <QDir>
#include <QFileInfo>

namespace qm {

ChartTileManager::~ChartTileManager() { dispose(); }

void ChartTileManager::initialize()
{
    m_chartsDirectory = QDir(m_dataDirectory).filePath(QStringLiteral("charts"));
}

std::vector<ChartType> ChartTileManager::getAvailableCharts()
{
    if (!m_chartsDirectory) {
        initialize();
    }
    std::vector<ChartType> available;
    const QDir dir(*m_chartsDirectory);
    for (const ChartType& chart : ChartType::values()) {
        if (QFileInfo(dir.filePath(chart.fileName)).isFile()) {
            available.push_back(chart);
        }
    }
    return available;
}

QCoro::Task<std::shared_ptr<MBTilesTileProvider>> ChartTileManager::getProvider(QString chartId)
{
    if (!m_chartsDirectory) {
        initialize();
    }
    const std::shared_ptr<Providers> providers = m_providers;
    // Closed ahead of the file check, so the old reader lets go even when the file has since gone
    // missing.
    if (auto held = providers->take(chartId)) {
        held->close();
    }
    const auto chart = ChartType::byId(chartId);
    if (!chart) {
        throw std::invalid_argument((QStringLiteral("Unknown chart type: ") + chartId).toStdString());
    }
    const QString path = QDir(*m_chartsDirectory).filePath(chart->fileName);
    if (!QFileInfo(path).isFile()) {
        AppLogger::debug(QStringLiteral("ChartTileManager"), QStringLiteral("File not found: ") + path);
        co_return std::shared_ptr<MBTilesTileProvider>();
    }
    AppLogger::debug(QStringLiteral("ChartTileManager"), QStringLiteral("Loading chart from ") + path);
    auto reader = std::make_shared<MBTilesTileProvider>(path);
    providers->insert(chartId, reader);
    try {
        co_await reader->initialize();
    } catch (...) {
        // A newer call may have stored its own reader under this id by now; removing without
        // comparing would drop that one.
        if (providers->value(chartId) == reader) {
            providers->remove(chartId);
        }
        reader->close();
        throw;
    }
    // No member is touched after the wait: the manager may be gone.
    if (providers->value(chartId) != reader || !reader->initialized()) {
        // initialize() also returns normally when close() interrupts it, hence the test of
        // initialized() besides the map entry.
        reader->close();
        co_return std::shared_ptr<MBTilesTileProvider>();
    }
    co_return reader;
}

void ChartTileManager::dispose()
{
    for (const auto& reader : std::as_const(*m_providers)) {
        reader->close();
    }
    m_providers->clear();
}

} // namespace qm
