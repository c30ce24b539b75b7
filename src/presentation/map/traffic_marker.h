#pragma once

#include "domain/adsb/traffic.h"
#include "platform/map/marker_layer.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace qm {

// Where a target's plates stand: the altitude tag above and the call sign below its arrowhead,
// or both to its right or left; a plate with no free place is left out (the call sign first).
struct TrafficLabels {
    enum class Side { aboveBelow, right, left };
    Side side = Side::aboveBelow;
    bool tag = true;
    bool label = true;
    bool operator==(const TrafficLabels&) const = default;
};

// One traffic target on the map: an arrowhead along its track in its alert colour (an outline
// only on the ground), its altitude relative to ours in hundreds of feet, and its call sign or
// registry tail. The marker box is at least 80 x 60 around a 40-pixel arrowhead, wider where
// the plates stand beside it.
class TrafficMarker {
public:
    static constexpr double kWidth = 80;
    static constexpr double kHeight = 60;
    static constexpr double kSymbolSize = 40;
    // The own-ship's area that no plate covers, centred on its position.
    static constexpr double kOwnshipClearance = 48;

    // One target to be labelled: its screen point, its texts and whether it is an advisory.
    struct LabelRequest {
        QPointF screen;
        std::optional<QString> tag;
        std::optional<QString> label;
        bool advisory = false;
    };
    // Chooses every target's plates so that none covers another plate, another target's
    // arrowhead or the own-ship: advisories first, then the nearest to the own-ship, each
    // above-and-below, else to the right, else to the left, else with its tag alone.
    static std::vector<TrafficLabels> placeLabels(const std::vector<LabelRequest>& targets, std::optional<QPointF> ownship);
    // The tag's and the label's plates for a layout, relative to the arrowhead's centre; an
    // absent text or a plate left out has none.
    static std::pair<std::optional<QRectF>, std::optional<QRectF>> plateBoxes(const std::optional<QString>& tag,
        const std::optional<QString>& label, const TrafficLabels& layout);

    static QColor color(TrafficAlertStatus status);
    // Target altitude minus ours, rounded to whole feet (halves away from zero); none without ours.
    static std::optional<int> relativeAltitude(const Traffic& target, std::optional<double> ownAltitudeFt);
    // "+05", "-12", "00"; none without a relative altitude.
    static std::optional<QString> formatAltitudeTag(std::optional<int> relativeFeet);
    // The call sign, else the registry tail, else none.
    static std::optional<QString> label(const Traffic& target, const std::optional<QString>& tail);

    // The map marker, keyed "traffic_" + ICAO address.
    static MapMarker marker(const Traffic& target, std::optional<double> ownAltitudeFt,
        const std::optional<QString>& tail, std::function<void()> onTap, const TrafficLabels& layout = {});
    // Draws into a box whose arrowhead centre is at `centre`, the arrowhead turned to the
    // whole degree of its track.
    static void paint(QPainter& painter, QPointF centre, const Traffic& target, const std::optional<QString>& tag,
        const std::optional<QString>& label, const TrafficLabels& layout);
    static void paintArrowhead(QPainter& painter, const QRectF& box, const QColor& color, bool hollow);
};

} // namespace qm
