#include "presentation/obstacle/obstacle_marker.h"

#include "presentation/obstacle/obstacle_marker_icon.h"

namespace qm {

QRgb obstacleThreatColor(ObstacleThreat threat)
{
    switch (threat) {
    case ObstacleThreat::critical:
        return 0xFFF87171;
    case ObstacleThreat::caution:
        return 0xFFFBBF24;
    case ObstacleThreat::clear:
    case ObstacleThreat::unknown:
        break;
    }
    return 0xFFE2E8F0;
}

std::vector<Obstacle> visibleObstacles(const std::vector<Obstacle>& obstacles, bool altitudeTrusted, bool declutter,
                                       std::optional<double> aircraftAltitudeFt)
{
    if (!declutter || !altitudeTrusted || !aircraftAltitudeFt) {
        return obstacles;
    }
    std::vector<Obstacle> shown;
    shown.reserve(obstacles.size());
    for (const Obstacle& obstacle : obstacles) {
        if (*aircraftAltitudeFt - obstacle.amslHeight < 2000.0) {
            shown.push_back(obstacle);
        }
    }
    return shown;
}

ObstacleMarkerVisual obstacleMarkerVisual(const Obstacle& obstacle, bool altitudeTrusted, std::optional<double> aircraftAltitudeFt)
{
    ObstacleMarkerVisual visual;
    visual.color = obstacleThreatColor(classifyObstacleThreat(obstacle, aircraftAltitudeFt, altitudeTrusted));
    visual.iconSize = obstacle.aglHeight < 1000 ? 20 : 28;
    const QString lighting = obstacle.lighting.trimmed().toUpper();
    visual.lighted = !lighting.isEmpty() && lighting != QLatin1String("N") && lighting != QLatin1String("U");
    return visual;
}

MapMarker buildObstacleMarker(const Obstacle& obstacle, bool altitudeTrusted, std::function<void()> onTap,
                              std::optional<double> aircraftAltitudeFt)
{
    const ObstacleMarkerVisual visual = obstacleMarkerVisual(obstacle, altitudeTrusted, aircraftAltitudeFt);
    MapMarker marker;
    marker.id = QStringLiteral("obstacle_") + obstacle.id;
    marker.position = obstacle.location;
    marker.size = {ObstacleMarkerIcon::kBoxSize, ObstacleMarkerIcon::kBoxSize};
    marker.onTap = std::move(onTap);
    // Six looks at most: the map paints each once and reuses the picture for every marker.
    marker.look = QStringLiteral("obstacle|%1|%2|%3").arg(visual.color, 8, 16, QLatin1Char('0')).arg(visual.iconSize).arg(visual.lighted);
    marker.paint = [visual](QPainter& painter, const QSizeF& box) { ObstacleMarkerIcon::paint(painter, box, visual); };
    return marker;
}

} // namespace qm
