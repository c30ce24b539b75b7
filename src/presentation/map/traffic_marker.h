#pragma once

#include "domain/adsb/traffic.h"
#include "platform/map/marker_layer.h"

#include <QColor>
#include <QString>

#include <optional>

namespace qm {

// One traffic target on the map: an arrowhead along its track in its alert colour (an outline
// only on the ground), its altitude relative to ours in hundreds of feet above, and its call
// sign or registry tail below. The marker box is 80 x 60 with a 40-pixel arrowhead.
class TrafficMarker {
public:
    static constexpr double kWidth = 80;
    static constexpr double kHeight = 60;
    static constexpr double kSymbolSize = 40;

    static QColor color(TrafficAlertStatus status);
    // Target altitude minus ours, rounded to whole feet (halves away from zero); none without ours.
    static std::optional<int> relativeAltitude(const Traffic& target, std::optional<double> ownAltitudeFt);
    // "+05", "-12", "00"; none without a relative altitude.
    static std::optional<QString> formatAltitudeTag(std::optional<int> relativeFeet);
    // The call sign, else the registry tail, else none.
    static std::optional<QString> label(const Traffic& target, const std::optional<QString>& tail);

    // The map marker, keyed "traffic_" + ICAO address.
    static MapMarker marker(const Traffic& target, std::optional<double> ownAltitudeFt,
        const std::optional<QString>& tail, std::function<void()> onTap);
    static void paint(QPainter& painter, const QSizeF& size, const Traffic& target, const std::optional<QString>& tag,
        const std::optional<QString>& label);
    static void paintArrowhead(QPainter& painter, const QRectF& box, const QColor& color, bool hollow);
};

} // namespace qm
