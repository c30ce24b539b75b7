#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace qm {

// One offline aviation chart: an MBTiles file in the "charts" folder.
struct ChartType {
    QString id;
    QString name;
    QString fileName;

    // In catalogue order (the chart selector's order): VFR sectional, IFR low, IFR high.
    static const std::vector<ChartType>& values();
    static std::optional<ChartType> byId(const QString& id);

    bool operator==(const ChartType&) const = default;
};

} // namespace qm
