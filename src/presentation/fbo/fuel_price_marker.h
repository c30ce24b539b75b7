#pragma once

#include "core/utils/lat_lng.h"
#include "platform/map/marker_layer.h"

#include <functional>

namespace qm {

// An airport's fuel price on the map: "$6.45" in green figures on a dark rounded box with a soft
// green glow, 52 x 18, centred on the airport; the whole box takes the tap.
class FuelPriceMarker {
public:
    static constexpr double kWidth = 52;
    static constexpr double kHeight = 18;

    static MapMarker marker(const QString& airportId, const LatLng& position, double price, std::function<void()> onTap);
    static void paint(QPainter& painter, const QSizeF& size, double price);
    static QString text(double price);
};

} // namespace qm
