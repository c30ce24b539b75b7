/*
 * Fills the single Endpoints object that callers share, its addresses fixed at compile time: with
 * QM_LOCAL_SERVICES defined most point at this machine, otherwise at hosted services. Both
 * branches define the same function, so a new field needs a value in each.
 */
#include "core/config/endpoints.h"

namespace qm {

#if defined(QM_LOCAL_SERVICES)
// quillmarsh-services' fixed ports, one per service, so that one can be stopped alone.
const Endpoints& Endpoints::builtIn()
{
    // Designated initialisers must keep the order of the struct's declaration; a field left out
    // compiles and silently takes its default, an empty string for all but
    // flightServiceBriefingHost.
    static const Endpoints endpoints{
        .dataHost = QStringLiteral("http://127.0.0.1:47812"),
        .weatherApiHost = QStringLiteral("http://127.0.0.1:47813"),
        .backendUrl = QStringLiteral("http://127.0.0.1:47811"),
        .authFrontendApi = QStringLiteral("http://127.0.0.1:47810"),
        .authPublishableKey = QStringLiteral("pk_test_bG9jYWwucXVpbGxtYXJzaC5zZXJ2aWNlcyQ"),
        .errorTrackingDsn = QStringLiteral("http://public@127.0.0.1:47814/1"),
        .shareLinkHost = QStringLiteral("https://quillmarsh.app"),
        .streetMapTiles = QStringLiteral("http://127.0.0.1:47815/{z}/{x}/{y}.png"),
        // No imagery is served here: the path answers 404 and the replay keeps its plain ground.
        .worldImageryTiles = QStringLiteral("http://127.0.0.1:47815/imagery/{z}/{y}/{x}"),
        .reachabilityProbeHost = QStringLiteral("localhost"),
        .flightServiceBriefingHost = QStringLiteral("www.1800wxbrief.com"),
    };
    return endpoints;
}
#else
const Endpoints& Endpoints::builtIn()
{
    // Built on the first call, then reused. The two tile templates order their placeholders
    // differently: for z=3, x=2, y=5 the street map path ends in 3/2/5.png, the imagery path in
    // 3/5/2.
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
#endif

} // namespace qm
