#pragma once

#include "aviation_dataset.h"
#include "chart_layer.h"
#include "geography.h"
#include "pack_builder.h"

#include <QString>

#include <vector>

namespace qm::datapack {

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
