#pragma once

#include "aviation_dataset.h"
#include "pack_builder.h"

#include <QString>

#include <vector>

namespace qm::datapack {

enum class ChartKind { vfr, ifrLow, ifrHigh };

// The Natural Earth shapes the charts and base tiles are drawn over, read through GDAL.
struct Geography {
    struct Line {
        std::vector<GeoPoint> points;
        double south = 90, north = -90, west = 180, east = -180;
    };
    std::vector<Line> coastlines;
    std::vector<Line> lakes; // outer rings
    std::vector<Line> rivers;
    std::vector<Line> urban; // outer rings
    std::vector<Line> stateLines;

    static Geography load(const PackBuilder::Sources& sources, const PackBuilder::Progress& progress);
};

// Draws the three charts as MBTiles and the street-map base tiles as PNG files.
class ChartSetBuilder {
public:
    static QString key(ChartKind kind);
    static QString fileName(ChartKind kind);
    static void buildChart(ChartKind kind, const AviationDataset& data, const Geography& geography, const PackOptions& options,
        const QString& cycle, const QString& path, const PackBuilder::Progress& progress);
    static void buildBaseTiles(const Geography& geography, const PackOptions& options, const QString& dir,
        const PackBuilder::Progress& progress);
};

} // namespace qm::datapack
