#pragma once

#include "data/charts/chart_type.h"
#include "data/charts/mbtiles_provider.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace qm {

// Finds the installed chart files in the "charts" folder of the given data directory and opens
// readers on them. One per map screen.
class ChartTileManager {
public:
    explicit ChartTileManager(QString dataDirectory) : m_dataDirectory(std::move(dataDirectory)) {}
    ~ChartTileManager();

    // Sets the charts folder (not created here).
    void initialize();
    const std::optional<QString>& chartsDirectory() const { return m_chartsDirectory; }

    // The charts whose file exists, in catalogue order.
    std::vector<ChartType> getAvailableCharts();

    // A fresh, initialised reader for the chart (a reader held for it before is closed first),
    // or none when its file is missing. Throws std::invalid_argument "Unknown chart type: <id>"
    // for an unknown id; errors of opening the file go to the caller. When a newer call for the
    // same chart overtook this one while it opened, this one's reader is closed and none is
    // returned, so no reader is ever left open without an owner.
    QCoro::Task<std::shared_ptr<MBTilesTileProvider>> getProvider(QString chartId);

    // Closes every held reader and forgets them (also those still opening), so the files can be replaced.
    void dispose();

    const QHash<QString, std::shared_ptr<MBTilesTileProvider>>& providers() const { return *m_providers; }

private:
    using Providers = QHash<QString, std::shared_ptr<MBTilesTileProvider>>;
    QString m_dataDirectory;
    std::optional<QString> m_chartsDirectory;
    // Shared with the openings in flight, which may outlive the manager.
    std::shared_ptr<Providers> m_providers = std::make_shared<Providers>();
};

} // namespace qm
