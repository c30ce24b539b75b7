#include "chart_set_builder.h"

#include "source_lines.h"

namespace qm::datapack {

QString ChartSetBuilder::key(ChartKind kind)
{
    switch (kind) {
    case ChartKind::vfr: return QStringLiteral("vfr_sectionals");
    case ChartKind::ifrLow: return QStringLiteral("ifr_low");
    case ChartKind::ifrHigh: return QStringLiteral("ifr_high");
    }
    return {};
}

QString ChartSetBuilder::fileName(ChartKind kind) { return key(kind) + QStringLiteral(".mbtiles"); }

Geography Geography::load(const PackBuilder::Sources&, const PackBuilder::Progress&) { return {}; }

void ChartSetBuilder::buildChart(ChartKind, const AviationDataset&, const Geography&, const PackOptions&, const QString&, const QString&,
    const PackBuilder::Progress&)
{
    throw SourceError(QStringLiteral("charts are not built yet"));
}

void ChartSetBuilder::buildBaseTiles(const Geography&, const PackOptions&, const QString&, const PackBuilder::Progress&) {}

} // namespace qm::datapack
