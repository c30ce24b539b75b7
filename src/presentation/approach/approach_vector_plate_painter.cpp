/*
 * Turns briefing legs into plotted points and draws them as a north-up plan view. buildPoints()
 * flattens both leg lists into one path, marks its missed part and works out distance and bearing
 * between neighbours. At each paint, project() writes screen positions into the points, and
 * placeLabels() then needs those positions to fill the label list. Drawing runs from back to
 * front: legs, leg figures, runway, holds, markers, fix names and north arrow. The split between
 * approach and missed points decides line style and colour, and which legs carry figures.
 */
#include "presentation/approach/approach_vector_plate_painter.h"

#include "domain/navigation/navigation_calculations.h"
#include "presentation/approach/approach_colors.h"
#include "presentation/common/label_placer.h"
#include "presentation/approach/approach_profile_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

// Scales the colour's own alpha instead of replacing it, so a half-transparent colour at 0.5 ends
// up a quarter opaque.
QColor vectorAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(colour.alphaF() * alpha));
    return colour;
}

QColor vectorAlpha(QRgb rgb, double alpha)
{
    return vectorAlpha(QColor::fromRgba(rgb), alpha);
}

QFont vectorFont(double size, int weight)
{
    QFont font;
    font.setFamily(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    // Qt rejects pixel sizes of zero or less, hence the floor of 1.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(QFont::Weight(weight));
    return font;
}

QFont vectorPillFont() { return vectorFont(8, 500); }
QFont vectorFixLabelFont() { return vectorFont(9, 700); }

// Measures with the font drawVectorPill() draws with, so the reserved box fits the text: 4 pixels
// of padding on each side, 2 above and below.
QSizeF vectorPillSize(const QString& text)
{
    const QFontMetricsF metrics(vectorPillFont());
    return {metrics.horizontalAdvance(text) + 8, metrics.height() + 4};
}

QRectF vectorBoxAround(QPointF centre, QSizeF size)
{
    return {centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height()};
}

void drawVectorPill(QPainter& painter, const QRectF& box, const QString& text, const QColor& colour)
{
    painter.setFont(vectorPillFont());
    painter.setPen(Qt::NoPen);
    painter.setBrush(vectorAlpha(ApproachColors::panel, 0.75));
    painter.drawRoundedRect(box, 4, 4);
    painter.setPen(colour);
    painter.drawText(box, Qt::AlignCenter, text);
}

} // namespace

// Great-circle bearing at the start point, in degrees clockwise from true north. atan2 gives -180
// to 180, so a negative result is turned round: -90 becomes 270.
double ApproachVectorPlatePainter::initialBearing(LatLng from, LatLng to)
{
    const double f1 = from.latitude * M_PI / 180.0;
    const double f2 = to.latitude * M_PI / 180.0;
    const double dl = (to.longitude - from.longitude) * M_PI / 180.0;
    double theta = std::atan2(std::sin(dl) * std::cos(f2), std::cos(f1) * std::sin(f2) - std::sin(f1) * std::cos(f2) * std::cos(dl)) *
                   180.0 / M_PI;
    if (theta < 0) {
        theta += 360.0;
    }
    return theta;
}

// Whole miles from 10 up and one decimal below, so 12.4 reads "12" and 5.25 keeps a decimal. The
// test comes before rounding, so 9.96 reads "10.0".
QString ApproachVectorPlatePainter::distanceText(double nm)
{
    if (nm >= 10) {
        return QString::number(qint64(std::llround(nm)));
    }
    return QString::number(nm, 'f', 1);
}

std::vector<VectorPoint> ApproachVectorPlatePainter::buildPoints(const std::vector<BriefingLeg>& approachLegs,
                                                                 const std::vector<BriefingLeg>& missedLegs)
{
    std::vector<VectorPoint> points;
    const auto take = [&points](const std::vector<BriefingLeg>& legs, bool missed) {
        for (const BriefingLeg& leg : legs) {
            // A leg without a position is dropped, so its neighbours become adjacent and the
            // distance between them spans the gap.
            if (!leg.position) {
                continue;
            }
            VectorPoint point;
            point.position = *leg.position;
            point.fixId = leg.fixId;
            point.role = leg.role;
            point.pathTerm = leg.pathTerm;
            point.course = leg.outboundCourse;
            point.isMissed = missed;
            points.push_back(point);
        }
    };
    take(approachLegs, false);
    take(missedLegs, true);
    bool afterRunway = false;
    for (VectorPoint& point : points) {
        // The runway fix itself keeps its flag and only the points after it become missed, even
        // when they came from the approach legs: in FIX, RW27, ABC only ABC changes.
        if (afterRunway) {
            point.isMissed = true;
        } else if (point.fixId && point.fixId->toUpper().startsWith(QStringLiteral("RW"))) {
            afterRunway = true;
        }
    }
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        // The step from approach to missed gets no distance or bearing, and neither does the last
        // point; placeLabels() writes no figures for a leg without a distance.
        if (points[i].isMissed == points[i + 1].isMissed) {
            points[i].distanceToNextNm = NavigationCalculations::calculateDistanceNm(points[i].position, points[i + 1].position);
            points[i].bearingToNext = initialBearing(points[i].position, points[i + 1].position);
        }
    }
    return points;
}

// Projects onto a flat plane around the mean position, which is good enough for the short spans of
// an approach. It divides by the number of points, so the list must not be empty; paint() makes
// sure of that.
void ApproachVectorPlatePainter::project(QSizeF size)
{
    double lat0 = 0;
    double lon0 = 0;
    for (const VectorPoint& p : m_points) {
        lat0 += p.position.latitude;
        lon0 += p.position.longitude;
    }
    lat0 /= double(m_points.size());
    lon0 /= double(m_points.size());
    const double cosLat = std::cos(lat0 * M_PI / 180.0);
    std::vector<QPointF> nm;
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (const VectorPoint& p : m_points) {
        // Nautical miles from the centre: a degree of latitude is 60 NM, and a degree of longitude
        // shrinks with the cosine of the latitude, to 30 NM at 60°.
        const QPointF q((p.position.longitude - lon0) * cosLat * 60.0, (p.position.latitude - lat0) * 60.0);
        nm.push_back(q);
        minX = std::min(minX, q.x());
        maxX = std::max(maxX, q.x());
        minY = std::min(minY, q.y());
        maxY = std::max(maxY, q.y());
    }
    double pad = 0.15 * std::max(maxX - minX, maxY - minY);
    // The padding is zero only when the points coincide; one mile then keeps the extents from
    // being zero in the divisions below.
    if (pad == 0) {
        pad = 1;
    }
    minX -= pad;
    maxX += pad;
    minY -= pad;
    maxY += pad;
    const double W = size.width();
    const double H = size.height();
    // One scale for both axes keeps angles true, and the tighter axis sets it. With 400 by 200
    // pixels inside the margins and a 20 by 20 NM area, the scale is 10 pixels per mile and the
    // drawing is centred with 100 spare pixels on the left and right.
    const double s = std::min((W - 2 * kMargin) / (maxX - minX), (H - 2 * kMargin) / (maxY - minY));
    const double offsetX = (W - 2 * kMargin - (maxX - minX) * s) / 2 + kMargin;
    const double offsetY = (H - 2 * kMargin - (maxY - minY) * s) / 2 + kMargin;
    for (size_t i = 0; i < m_points.size(); ++i) {
        m_points[i].screenX = offsetX + (nm[i].x() - minX) * s;
        // Screen y grows downwards, so it is measured from the northern edge to keep north up.
        m_points[i].screenY = offsetY + (maxY - nm[i].y()) * s;
    }
}

void ApproachVectorPlatePainter::paint(QPainter& painter, QSizeF size)
{
    // The size test also keeps project() from working with a zero or negative scale.
    if (m_points.size() < 2 || size.width() - 2 * kMargin <= 0 || size.height() - 2 * kMargin <= 0) {
        return;
    }
    project(size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const auto at = [](const VectorPoint& p) { return QPointF(p.screenX, p.screenY); };

    // Pointers into m_points; they hold because nothing below adds or removes points.
    std::vector<const VectorPoint*> approach;
    std::vector<const VectorPoint*> missed;
    for (const VectorPoint& p : m_points) {
        (p.isMissed ? missed : approach).push_back(&p);
    }
    const QColor red = QColor::fromRgba(ApproachColors::map);
    const QPen missedGlow(vectorAlpha(red, 0.12), 6, Qt::SolidLine, Qt::RoundCap);
    const QPen missedLine(red, 2, Qt::SolidLine, Qt::RoundCap);
    if (approach.size() >= 2) {
        const int n = int(approach.size());
        for (int i = 0; i + 1 < n; ++i) {
            const QColor colour = ApproachColors::gradientAt(ApproachColors::segmentT(i, n));
            // A wide, faint stroke goes under the narrow one as a glow, so the order of the two
            // lines matters.
            painter.setPen(QPen(vectorAlpha(colour, 0.15), 8, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(at(*approach[i]), at(*approach[i + 1]));
            painter.setPen(QPen(colour, 2.5, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(at(*approach[i]), at(*approach[i + 1]));
        }
    }
    // Joins the last approach point to the first missed one, a leg neither group's own loop
    // covers. It takes the missed style and is drawn even if each group has a single point.
    if (!approach.empty() && !missed.empty()) {
        for (const QPen& pen : {missedGlow, missedLine}) {
            painter.setPen(pen);
            drawApproachDashedLine(painter, at(*approach.back()), at(*missed.front()));
        }
    }
    if (missed.size() >= 2) {
        for (size_t i = 0; i + 1 < missed.size(); ++i) {
            for (const QPen& pen : {missedGlow, missedLine}) {
                painter.setPen(pen);
                drawApproachDashedLine(painter, at(*missed[i]), at(*missed[i + 1]));
            }
        }
    }

    // Must follow project(), as placement works on screen positions. The leg figures are painted
    // now, so runway, holds and markers lie over them, while fix names wait until after the
    // markers.
    placeLabels(size);
    for (const PlacedLabel& label : m_labels) {
        if (!label.isFix) {
            drawVectorPill(painter, label.box, label.text, label.colour);
        }
    }
    // Runway.
    if (m_runway && m_runway->trueHeading) {
        // The runway is attached to the first fix whose name starts with RW, or else to the first
        // fix with the map role. With neither, no runway is drawn.
        const VectorPoint* anchor = nullptr;
        for (const VectorPoint& p : m_points) {
            if (p.fixId && p.fixId->toUpper().startsWith(QStringLiteral("RW"))) {
                anchor = &p;
                break;
            }
        }
        if (!anchor) {
            for (const VectorPoint& p : m_points) {
                if (p.role == WaypointRole::map) {
                    anchor = &p;
                    break;
                }
            }
        }
        if (anchor) {
            painter.save();
            painter.translate(at(*anchor));
            // Up on the canvas is north, so rotating clockwise by the true heading makes negative
            // y point along the runway. The symbol starts at the anchor and reaches 28 pixels
            // ahead, a fixed size that does not follow the map scale.
            painter.rotate(*m_runway->trueHeading);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 77));
            // A shadow, half a pixel off the runway on both axes.
            painter.drawRect(QRectF(0.5 - 3, -13.5 - 14, 6, 28));
            painter.setBrush(QColor::fromRgba(0xFFE2E8F0));
            painter.drawRect(QRectF(-3, -28, 6, 28));
            painter.setPen(QPen(QColor::fromRgba(0xFF334155), 0.5));
            painter.drawLine(QPointF(0, -2), QPointF(0, -26));
            // Short threshold marks at the end next to the anchor.
            for (double x : {-1.5, 0.0, 1.5}) {
                painter.drawLine(QPointF(x, -1), QPointF(x, -4));
            }
            painter.restore();
        }
    }

    // Holds.
    for (const VectorPoint& p : m_points) {
        // HA, HF and HM are the path terminators for holds; a leg without a terminator gives an
        // empty string and is skipped.
        const QString term = p.pathTerm.value_or(QString()).toUpper();
        if (term != QStringLiteral("HA") && term != QStringLiteral("HF") && term != QStringLiteral("HM")) {
            continue;
        }
        // The leg's own course comes first, then the bearing to the next point; with neither, the
        // symbol points north.
        const double rotation = p.course.value_or(p.bearingToNext.value_or(0.0));
        painter.save();
        painter.translate(at(p));
        painter.rotate(rotation);
        // A racetrack 8 pixels wide, from y -22 to 4: up the left side, clockwise round the far
        // end, down the right side and round the near end. The fix is at the centre of the near
        // arc. Qt counts arc angles counter-clockwise, hence the negative sweeps.
        QPainterPath track;
        track.moveTo(-4, 0);
        track.lineTo(-4, -18);
        track.arcTo(QRectF(-4, -22, 8, 8), 180, -180);
        track.lineTo(4, 0);
        track.arcTo(QRectF(-4, -4, 8, 8), 0, -180);
        track.closeSubpath();
        painter.setPen(QPen(vectorAlpha(0xFF94A3B8, 0.6), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(track);
        painter.restore();
    }

    // Markers.
    for (const VectorPoint& p : m_points) {
        const QColor c = ApproachColors::roleColor(p.role);
        const bool key = ApproachColors::isKeyFix(p.role);
        const double r = key ? 5 : 3;
        painter.setPen(Qt::NoPen);
        if (key) {
            painter.setBrush(vectorAlpha(c, 0.12));
            painter.drawEllipse(at(p), 10, 10);
        }
        painter.setBrush(QColor::fromRgba(ApproachColors::panel));
        // The panel-coloured disc is one pixel larger than the dot and leaves a rim that sets it
        // off from the lines. Its radius, 6 or 4, is what placeLabels() blocks for each marker, so
        // change both together.
        painter.drawEllipse(at(p), r + 1, r + 1);
        painter.setBrush(c);
        painter.drawEllipse(at(p), r, r);
    }

    painter.setFont(vectorFixLabelFont());
    for (const PlacedLabel& label : m_labels) {
        if (!label.isFix) {
            continue;
        }
        painter.setBrush(vectorAlpha(ApproachColors::panel, 0.85));
        painter.setPen(label.key ? QPen(vectorAlpha(label.colour, 0.3), 0.5) : QPen(Qt::NoPen));
        painter.drawRoundedRect(label.box, 4, 4);
        painter.setPen(label.colour);
        // Takes off the padding placeLabels() added round the text.
        painter.drawText(label.box.adjusted(4, 2, -4, -2), Qt::AlignCenter, label.text);
    }

    // North arrow.
    const double cx = size.width() - 20;
    // The disc spans 22 pixels from y 7, the area placeLabels() reserves for it; moving it means
    // moving that reservation as well.
    painter.setBrush(vectorAlpha(ApproachColors::panel, 0.7));
    painter.setPen(QPen(vectorAlpha(0xFF475569, 0.4), 0.5));
    painter.drawEllipse(QPointF(cx, 18), 11, 11);
    QPainterPath arrow;
    arrow.moveTo(cx, 12);
    arrow.lineTo(cx - 3, 20);
    arrow.lineTo(cx, 18);
    arrow.lineTo(cx + 3, 20);
    arrow.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(0xFFCBD5E1));
    painter.drawPath(arrow);
    QFont north;
    north.setPixelSize(7);
    north.setWeight(QFont::Bold);
    painter.setFont(north);
    const QFontMetricsF northMetrics(north);
    const double nw = northMetrics.horizontalAdvance(QStringLiteral("N"));
    painter.setPen(QColor::fromRgba(0xFF94A3B8));
    painter.drawText(QRectF(cx - nw / 2, 22, nw + 1, northMetrics.height()), Qt::AlignCenter, QStringLiteral("N"));
    // Gives the caller back its pen, brush and font, as the hint on the panel is drawn with the
    // same painter.
    painter.restore();
}

// Rebuilds m_labels from the current screen positions. Markers and the north arrow are blocked
// first, then fix names are placed, then leg figures, so names get the first choice of space.
void ApproachVectorPlatePainter::placeLabels(QSizeF size)
{
    m_labels.clear();
    LabelPlacer placer(QRectF(QPointF(0, 0), size).adjusted(2, 2, -2, -2));
    const auto at = [](const VectorPoint& p) { return QPointF(p.screenX, p.screenY); };
    for (const VectorPoint& p : m_points) {
        const double r = ApproachColors::isKeyFix(p.role) ? 6 : 4;
        placer.block(QRectF(at(p) - QPointF(r, r), QSizeF(2 * r, 2 * r)));
    }
    // The north arrow's disc.
    placer.block(QRectF(size.width() - 31, 7, 22, 26));

    // Fix names: below or above as they alternate along the path, then beside, then further off.
    const QFontMetricsF metrics(vectorFixLabelFont());
    std::vector<std::pair<QString, QPointF>> namedFixes;
    for (size_t i = 0; i < m_points.size(); ++i) {
        const VectorPoint& p = m_points[i];
        if (!p.fixId) {
            continue;
        }
        // A fix met again (the missed approach's hold at its clearance limit) is named once.
        const bool named = std::any_of(namedFixes.begin(), namedFixes.end(), [&](const std::pair<QString, QPointF>& n) {
            // Both the name and a distance under 40 pixels must match, so a repeated fix drawn
            // further away gets its own label.
            return n.first == *p.fixId && std::hypot(n.second.x() - p.screenX, n.second.y() - p.screenY) < 40;
        });
        if (named) {
            continue;
        }
        // Recorded before a place is sought, so a close repeat is skipped even if this label finds
        // no room.
        namedFixes.emplace_back(*p.fixId, at(p));
        const QString role = ApproachColors::shortLabel(p.role);
        const QString text = role.isEmpty() ? *p.fixId : *p.fixId + QLatin1Char(' ') + role;
        const QSizeF box(metrics.horizontalAdvance(text) + 8, metrics.height() + 4);
        const double w = box.width();
        const double h = box.height();
        const QPointF c = at(p);
        const QRectF below(c.x() - w / 2, c.y() + 12, w, h);
        const QRectF above(c.x() - w / 2, c.y() - 12 - h, w, h);
        // Candidates go in order of preference. Odd points try below first and even ones above,
        // which keeps neighbouring names on opposite sides.
        std::vector<QRectF> candidates = i % 2 == 1 ? std::vector<QRectF>{below, above} : std::vector<QRectF>{above, below};
        for (const double gap : {12.0, 26.0}) {
            candidates.push_back(QRectF(c.x() + gap, c.y() - h / 2, w, h));
            candidates.push_back(QRectF(c.x() - gap - w, c.y() - h / 2, w, h));
        }
        for (const double dy : {24.0, 38.0}) {
            // The base boxes already stand 12 pixels off, so subtracting 12 makes dy the full gap:
            // 24, then 38 pixels from the fix.
            candidates.push_back(below.translated(0, dy - 12));
            candidates.push_back(above.translated(0, 12 - dy));
        }
        for (const double dx : {-1.0, 1.0}) {
            // Diagonal places: the shift of half the width plus 8 puts the label's near edge 8
            // pixels to the side of the fix.
            candidates.push_back(QRectF(c.x() + dx * (w / 2 + 8) - w / 2, c.y() + 12, w, h));
            candidates.push_back(QRectF(c.x() + dx * (w / 2 + 8) - w / 2, c.y() - 12 - h, w, h));
        }
        const std::optional<QRectF> placed = placer.place(candidates);
        if (placed) {
            const bool key = ApproachColors::isKeyFix(p.role);
            m_labels.push_back({text, *placed, true, key ? ApproachColors::roleColor(p.role) : QColor::fromRgba(ApproachColors::plainLabel), key});
        }
    }

    // Leg figures: the distance on one side of the leg, the course on the other, moved along the
    // leg when the middle is taken.
    const QColor red = QColor::fromRgba(ApproachColors::map);
    for (size_t i = 0; i + 1 < m_points.size(); ++i) {
        const VectorPoint& p = m_points[i];
        const VectorPoint& q = m_points[i + 1];
        // No distance means the step from approach to missed or a break in the path; legs under
        // 0.1 NM get no figures either.
        if (!p.distanceToNextNm || *p.distanceToNextNm < 0.1) {
            continue;
        }
        const QPointF d = at(q) - at(p);
        const double length = std::hypot(d.x(), d.y());
        // Too short on screen for figures; this also keeps the division by length below away from
        // zero.
        if (length < 30) {
            continue;
        }
        // Unit vector to the right of the direction of travel, since y grows downwards: an
        // eastbound leg gives (0, 1), so its distance goes below the line and its course above.
        const QPointF normal(-d.y() / length, d.x() / length);
        const auto alongLeg = [&](const QString& text, double side) {
            const QSizeF box = vectorPillSize(text);
            std::vector<QRectF> candidates;
            // Six places: the middle at 14 and then 22 pixels off the line, then the same offsets
            // at 35 % and 65 % of the leg.
            for (const double t : {0.5, 0.35, 0.65}) {
                for (const double offset : {14.0, 22.0}) {
                    candidates.push_back(vectorBoxAround(at(p) + d * t + normal * (side * offset), box));
                }
            }
            return placer.place(candidates);
        };
        const QString distance = distanceText(*p.distanceToNextNm);
        if (const std::optional<QRectF> box = alongLeg(distance, 1.0)) {
            m_labels.push_back({distance, *box, false, QColor::fromRgba(0xFF94A3B8), false});
        }
        // The leg's own course wins over the computed bearing. It is placed separately from the
        // distance, so either figure can appear without the other.
        const std::optional<double> course = p.course ? p.course : p.bearingToNext;
        if (course) {
            const QString text = QString::number(qint64(std::llround(*course))) + QStringLiteral("°");
            if (const std::optional<QRectF> box = alongLeg(text, -1.0)) {
                m_labels.push_back({text, *box, false, p.isMissed ? red : QColor::fromRgba(0xFF60A5FA), false});
            }
        }
    }
}

} // namespace qm
