#pragma once

#include "platform/map/map_camera.h"

#include <QMarginsF>

#include <functional>
#include <optional>

namespace qm {

class MapView;

// Every camera operation of the map screen goes through these: before the view has been laid out
// it has no camera, so a move answers false (the caller keeps it for mapReady) and a read gives
// none (the caller falls back, zoom 6).
class SafeMapController {
public:
    static bool safeMapMove(MapView* view, const LatLng& center, double zoom);
    template <typename T>
    static std::optional<T> safeCameraRead(const MapView* view, const std::function<T(const MapCamera&)>& reader)
    {
        const std::optional<MapCamera> camera = current(view);
        if (!camera) {
            return std::nullopt;
        }
        try {
            return reader(*camera);
        } catch (...) {
            return std::nullopt;
        }
    }
    static bool safeMapFitCamera(MapView* view, const LatLngBounds& bounds, const QMarginsF& padding);
    static bool safeMapRotate(MapView* view, double degrees);

private:
    static std::optional<MapCamera> current(const MapView* view);
};

} // namespace qm
