/*
 * Holds the fixed catalogue of charts, built once on first use, and looks entries up in it by id.
 */
#include "data/charts/chart_type.h"

namespace qm {

const std::vector<ChartType>& ChartType::values()
{
    static const std::vector<ChartType> charts{
        {QStringLiteral("vfr_sectionals"), QStringLiteral("VFR Sectional"), QStringLiteral("vfr_sectionals.mbtiles")},
        {QStringLiteral("ifr_low"), QStringLiteral("IFR Low"), QStringLiteral("ifr_low.mbtiles")},
        {QStringLiteral("ifr_high"), QStringLiteral("IFR High"), QStringLiteral("ifr_high.mbtiles")},
    };
    return charts;
}

std::optional<ChartType> ChartType::byId(const QString& id)
{
    for (const ChartType& chart : values()) {
        // The match is exact and case-sensitive: "ifr_low" finds the second entry, "IFR_LOW" finds
        // none.
        if (chart.id == id) {
            return chart;
        }
    }
    return std::nullopt;
}

} // namespace qm
