#pragma once

#include "domain/procedures/approach_briefing.h"
#include "platform/map/marker_layer.h"

#include <functional>
#include <vector>

namespace qm {

// The route's approach on the moving map: the approach path as a solid blue line with a dark
// border, the missed approach as a dashed red line, and a marker at each key fix (IAF, IF, FAF,
// MAP) with its identifier, role and altitude restriction. The markers turn with the map; a tap
// on one runs onTap (the map opens the briefing).
class ApproachOverlayLayer : public MarkerLayer {
public:
    static constexpr QRgb kApproachLine = 0xFF60A5FA;
    static constexpr QRgb kApproachBorder = 0xFF1E3A8A;
    static constexpr QRgb kMissedLine = 0xFFF87171;

    ApproachOverlayLayer(const ApproachBriefing& briefing, std::function<void()> onTap = {});

    void paint(QPainter& painter, const MapPaintContext& context) const override;

    // The positions of the legs that have one, in order.
    static std::vector<LatLng> pointsFromLegs(const std::vector<BriefingLeg>& legs);
    static std::vector<MapMarker> buildRoleMarkers(const ApproachBriefing& briefing, const std::function<void()>& onTap);
    // Draws one role marker into a box of its size.
    static void paintRoleMarker(QPainter& painter, const QSizeF& box, WaypointRole role, const std::optional<QString>& fixId,
                                const std::optional<QString>& altitude);

    const std::vector<LatLng>& approachPoints() const { return m_approach; }
    const std::vector<LatLng>& missedPoints() const { return m_missed; }

private:
    std::vector<LatLng> m_approach;
    std::vector<LatLng> m_missed;
};

} // namespace qm
