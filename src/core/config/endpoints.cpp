#include "core/config/endpoints.h"

namespace qm {

const Endpoints& Endpoints::builtIn()
{
    static const Endpoints endpoints{
        .dataHost = QStringLiteral("https://data.quillmarsh.app"),
        .weatherApiHost = QStringLiteral("https://api.quillmarsh.app"),
        .backendUrl = QStringLiteral("https://quillmarsh.convex.cloud"),
        .authFrontendApi = QStringLiteral("https://clerk.quillmarsh.app"),
        .authPublishableKey = QStringLiteral("pk_live_Y2xlcmsucXVpbGxtYXJzaC5hcHAk"),
        .errorTrackingDsn = QStringLiteral("https://public@errors.quillmarsh.app/1"),
        .shareLinkHost = QStringLiteral("https://quillmarsh.app"),
        .streetMapTiles = QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png"),
        .worldImageryTiles = QStringLiteral("https://server.arcgisonline.com/ArcGIS/rest/services/World_Imagery/MapServer/tile/{z}/{y}/{x}"),
        .reachabilityProbeHost = QStringLiteral("quillmarsh.app"),
        .flightServiceBriefingHost = QStringLiteral("www.1800wxbrief.com"),
    };
    return endpoints;
}

} // namespace qm
