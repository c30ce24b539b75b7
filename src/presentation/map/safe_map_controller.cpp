/*
 * Wraps the camera calls of a map view so that a null view or a thrown exception becomes a plain
 * false.
 */
#include "presentation/map/safe_map_controller.h"

#include "platform/map/map_view.h"

namespace qm {

std::optional<MapCamera> SafeMapController::current(const MapView* view)
{
    // The null test comes first, so callers may pass a view that does not exist yet.
    return view ? view->camera() : std::nullopt;
}

bool SafeMapController::safeMapMove(MapView* view, const LatLng& center, double zoom)
{
    try {
        // A refusal by the view itself also comes out as false, so the caller cannot tell the
        // causes apart.
        return view && view->move(center, zoom);
    } catch (...) {
        return false;
    }
}

bool SafeMapController::safeMapFitCamera(MapView* view, const LatLngBounds& bounds, const QMarginsF& padding)
{
    try {
        return view && view->fitBounds(bounds, padding);
    } catch (...) {
        return false;
    }
}

bool SafeMapController::safeMapRotate(MapView* view, double degrees)
{
    try {
        return view && view->rotate(degrees);
    } catch (...) {
        return false;
    }
}

} // namespace qm
