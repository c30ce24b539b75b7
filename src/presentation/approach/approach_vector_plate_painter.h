#pragma once

#include "domain/procedures/approach_briefing.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

class QPainter;

namespace qm {

// One located leg end of the plan view.
struct VectorPoint {
    LatLng position;
    std::optional<QString> fixId;
    WaypointRole role = WaypointRole::normal;
    std::optional<QString> pathTerm;
    std::optional<double> course;
    bool isMissed = false;
    // To the next point of the same kind only.
    std::optional<double> distanceToNextNm;
    std::optional<double> bearingToNext;
    // Written by the painter's projection on every paint.
    double screenX = 0;
    double screenY = 0;
};

// Draws an approach north up from above: the path in the approach gradient, the missed approach
// dashed red, distances and courses on the legs, the runway, holds, fix markers with labels and a
// north arrow. Projects the points on every paint, so one list serves any canvas size. No text
// covers another or a fix marker: fix names are placed first (a fix met again close by is named
// once), then the leg figures where room is left.
class ApproachVectorPlatePainter {
public:
    static constexpr double kMargin = 36;

    ApproachVectorPlatePainter(std::vector<VectorPoint> points, std::optional<RunwayBriefingInfo> runway)
        : m_points(std::move(points)), m_runway(std::move(runway))
    {
    }

    void paint(QPainter& painter, QSizeF size);

    // One point per located leg (approach legs, then missed legs), the points after the first
    // "RW…" fix marked missed, with distances and bearings between neighbours of the same kind.
    static std::vector<VectorPoint> buildPoints(const std::vector<BriefingLeg>& approachLegs, const std::vector<BriefingLeg>& missedLegs);
    // "7.3" below 10 NM, "13" from 10 NM on (9.96 gives "10.0", 10.4 gives "10").
    static QString distanceText(double nm);
    // Initial great-circle bearing in degrees, 0 to 360.
    static double initialBearing(LatLng from, LatLng to);

    const std::vector<VectorPoint>& points() const { return m_points; }

    // What the last paint wrote, with its box on the canvas.
    struct PlacedLabel {
        QString text;
        QRectF box;
        bool isFix = false;
        QColor colour;
        // A key fix's name has a rim in its colour.
        bool key = false;
    };
    const std::vector<PlacedLabel>& labels() const { return m_labels; }

private:
    void project(QSizeF size);
    void placeLabels(QSizeF size);

    std::vector<VectorPoint> m_points;
    std::optional<RunwayBriefingInfo> m_runway;
    std::vector<PlacedLabel> m_labels;
};

} // namespace qm
