#pragma once

#include "domain/procedures/approach_briefing.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

class QPainter;

namespace qm {

// One fix of the vertical profile.
struct ProfilePoint {
    // From the first plotted fix, NM.
    double distanceNm = 0.0;
    int altitudeFt = 0;
    std::optional<QString> fixId;
    WaypointRole role = WaypointRole::normal;
    AltitudeDescriptor altitudeDesc = AltitudeDescriptor::none;
    std::optional<int> altitude1;
    std::optional<int> altitude2;
    bool isMissed = false;
};

// Draws an approach's vertical profile: published altitudes against distance flown, the approach
// in the approach gradient over a soft fill, the missed approach dashed red, the field elevation
// dashed amber, a grid with rounded steps and every fix with its name and restriction.
class ApproachProfilePainter {
public:
    static constexpr double kLeft = 44;
    static constexpr double kRight = 12;
    static constexpr double kTop = 28;
    static constexpr double kBottom = 36;

    ApproachProfilePainter(std::vector<ProfilePoint> points, int airportElevationFt, QColor labelColor = QColor::fromRgba(0xFFBDBDBD))
        : m_points(std::move(points)), m_elevation(airportElevationFt), m_labelColor(labelColor)
    {
    }

    void paint(QPainter& painter, QSizeF size) const;

    // A fix's name or its altitude restriction where it is drawn: the box is the text's with its
    // backing. Names and figures take free places only (the grid's figures, the elevation tag and
    // the fix markers are kept clear); one with no free place is left out.
    struct PlacedLabel {
        QString text;
        QRectF box;
        bool isFix;
        const ProfilePoint* point;
    };
    std::vector<PlacedLabel> labels(QSizeF size) const;
    // The grid's altitude and distance figures.
    std::vector<QRectF> gridTextBoxes(QSizeF size) const;

    // The points of the legs that have a position and a first altitude (approach legs, then
    // missed legs); every point after the first "RW…" fix is missed.
    static std::vector<ProfilePoint> buildPoints(const ApproachBriefing& briefing);
    // 1, 2, 5 or 10 times a power of ten near range / target; 1 for an empty range.
    static double niceStep(int targetCount, double range);
    // "2,500", "950", "FL180" (from 18,000 ft), "-1,200".
    static QString formatAlt(int feet);
    // "+3,000", "-2,000", "2,000-3,000", "3,000"; nullopt without a first altitude or descriptor.
    static std::optional<QString> compactAltLabel(const ProfilePoint& point);

    const std::vector<ProfilePoint>& points() const { return m_points; }

private:
    // Where distance and altitude fall on a canvas; nullopt when nothing can be drawn.
    struct Frame {
        double width, height, plotWidth, plotHeight, minD, maxD, minA, maxA;
        double x(double distanceNm) const { return (distanceNm - minD) / (maxD - minD) * plotWidth + kLeft; }
        double y(double altitudeFt) const { return (1 - (altitudeFt - minA) / (maxA - minA)) * plotHeight + kTop; }
    };
    struct GridText {
        QString text;
        QRectF box;
    };
    std::optional<Frame> frame(QSizeF size) const;
    std::vector<GridText> gridTexts(const Frame& f) const;
    std::optional<QRectF> elevationBox(const Frame& f) const;

    std::vector<ProfilePoint> m_points;
    int m_elevation;
    QColor m_labelColor;
};

// Draws a dashed line of 6-pixel dashes and 3-pixel gaps from a to b, the last dash cut at b.
void drawApproachDashedLine(QPainter& painter, QPointF a, QPointF b);

} // namespace qm
