#include "presentation/downloads/download_type.h"

namespace qm {

QString downloadTypeDisplayName(DownloadType type, const std::optional<QString>& stateCode)
{
    switch (type) {
    case DownloadType::none: return {};
    case DownloadType::aviationData: return QStringLiteral("Aviation Database");
    case DownloadType::preReleaseData: return QStringLiteral("Pre-Release Data");
    case DownloadType::vfrCharts: return QStringLiteral("VFR Sectional Charts");
    case DownloadType::ifrLowCharts: return QStringLiteral("IFR Low Altitude Charts");
    case DownloadType::ifrHighCharts: return QStringLiteral("IFR High Altitude Charts");
    case DownloadType::platesState: return QStringLiteral("Plates (") + stateCode.value_or(QString()) + QLatin1Char(')');
    case DownloadType::terrainData: return QStringLiteral("Terrain Data");
    case DownloadType::fboData: return QStringLiteral("FBO & Fuel Data");
    case DownloadType::registryData: return QStringLiteral("Aircraft Registry");
    }
    return {};
}

} // namespace qm
