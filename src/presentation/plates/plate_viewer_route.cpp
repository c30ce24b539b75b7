/*
 * Connects the plate viewer to the router: openPlateViewer pushes "/plates/viewer" with a
 * PlateViewerArgs, and the builder registered as "plate-viewer" turns such arguments into a
 * GeorefPlateViewer.
 */
#include "presentation/plates/plate_viewer_route.h"

#include "core/log/app_logger.h"
#include "presentation/common/app_router.h"
#include "presentation/common/route_page.h"

namespace qm {

void registerPlateViewerRoute(AppRouter& router, PlateViewerServices services)
{
    router.registerScreen(QStringLiteral("plate-viewer"), [services](const RouteContext& context) -> QWidget* {
        // The pointer form of any_cast gives null, not an exception, when extra holds another type
        // or nothing.
        const auto* args = std::any_cast<PlateViewerArgs>(&context.extra);
        if (!args) {
            return nullptr;
        }
        return new GeorefPlateViewer(args->plate, args->georef, services);
    });
}

void openPlateViewer(QWidget* context, const Plate& plate, const std::optional<PlateGeoref>& georef)
{
    AppRouter* router = AppRouter::of(context);
    if (!router) {
        AppLogger::debug(QStringLiteral("PlateViewer"), QStringLiteral("no router to open the plate on"));
        return;
    }
    router->push(QStringLiteral("/plates/viewer"), PlateViewerArgs{plate, georef});
}

} // namespace qm
