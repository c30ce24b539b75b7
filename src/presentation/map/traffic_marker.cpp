/*
 * Turns a traffic target into a map marker and decides where its two text plates go. placeLabels
 * picks a layout per target from screen points and texts; marker then sizes the box for that
 * layout, writes the look key and stores a lambda that later calls paint. All three get their
 * plate rectangles from plateBoxes, relative to the arrowhead's centre, so a plate is drawn where
 * it was measured. Nothing is kept between calls: marker must receive a layout chosen for the same
 * texts, or the choice no longer fits the plates.
 */
#include "presentation/map/traffic_marker.h"

#include "presentation/common/label_placer.h"
#include "presentation/map/traffic_pictures.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace qm {
namespace {

// The marker's box around the arrowhead's centre: the 80 x 60 of old, grown to hold the plates.
QRectF trafficBox(const std::pair<std::optional<QRectF>, std::optional<QRectF>>& plates)
{
    // Starts from x -40..40 and y -30..30 and only grows, so the centre need not stay in the
    // middle: a plate on the right spanning 18 to 68 gives a box from -40 to 68, 108 wide.
    QRectF box(-TrafficMarker::kWidth / 2, -TrafficMarker::kHeight / 2, TrafficMarker::kWidth, TrafficMarker::kHeight);
    for (const std::optional<QRectF>& plate : {plates.first, plates.second}) {
        if (plate) {
            box = box.united(*plate);
        }
    }
    return box;
}

} // namespace

std::pair<std::optional<QRectF>, std::optional<QRectF>> TrafficMarker::plateBoxes(const std::optional<QString>& tag,
    const std::optional<QString>& label, const TrafficLabels& layout)
{
    std::pair<std::optional<QRectF>, std::optional<QRectF>> boxes;
    // The tag's top edge sits at -30 and the label's bottom edge at +30, so a taller plate grows
    // towards the arrowhead and not out of the box.
    const double top = -kHeight / 2;
    // A plate beside the arrowhead starts 18 from the centre, clear of the 16 the arrowhead
    // reaches. There the tag ends 1 above the centre line and the label starts 1 below it.
    const double gap = 18;
    if (tag && layout.tag) {
        const QSizeF size = TrafficPictures::plateSize(*tag, TrafficPictures::Font::tag);
        switch (layout.side) {
        case TrafficLabels::Side::aboveBelow: boxes.first = QRectF(QPointF(-size.width() / 2, top), size); break;
        case TrafficLabels::Side::right: boxes.first = QRectF(QPointF(gap, -size.height() - 1), size); break;
        case TrafficLabels::Side::left: boxes.first = QRectF(QPointF(-gap - size.width(), -size.height() - 1), size); break;
        }
    }
    if (label && layout.label) {
        const QSizeF size = TrafficPictures::plateSize(*label, TrafficPictures::Font::label);
        switch (layout.side) {
        case TrafficLabels::Side::aboveBelow: boxes.second = QRectF(QPointF(-size.width() / 2, -top - size.height()), size); break;
        case TrafficLabels::Side::right: boxes.second = QRectF(QPointF(gap, 1), size); break;
        case TrafficLabels::Side::left: boxes.second = QRectF(QPointF(-gap - size.width(), 1), size); break;
        }
    }
    return boxes;
}

std::vector<TrafficLabels> TrafficMarker::placeLabels(const std::vector<LabelRequest>& targets, std::optional<QPointF> ownship)
{
    std::vector<TrafficLabels> chosen(targets.size());
    LabelPlacer placer(QRectF(-1e7, -1e7, 2e7, 2e7));
    // The arrowhead turns within a circle of 0.4 of its size.
    const double arrow = 0.8 * kSymbolSize;
    // Every arrowhead is blocked before the first plate is placed; blocking them one by one in the
    // loop below would let an early plate land on a later target's arrowhead.
    for (const LabelRequest& target : targets) {
        placer.block(QRectF(target.screen - QPointF(arrow / 2, arrow / 2), QSizeF(arrow, arrow)));
    }
    if (ownship) {
        placer.block(QRectF(*ownship - QPointF(kOwnshipClearance / 2, kOwnshipClearance / 2), QSizeF(kOwnshipClearance, kOwnshipClearance)));
    }
    std::vector<size_t> order(targets.size());
    std::iota(order.begin(), order.end(), size_t{0});
    const auto distance = [&](size_t i) {
        // Without an own-ship each target is measured against itself, so the distances are all 0
        // and the stable sort keeps the input order within each advisory group.
        const QPointF d = targets[i].screen - ownship.value_or(targets[i].screen);
        return std::hypot(d.x(), d.y());
    };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (targets[a].advisory != targets[b].advisory) {
            return targets[a].advisory;
        }
        return distance(a) < distance(b);
    });
    using Side = TrafficLabels::Side;
    // In order of preference. The entry without plates must stay last, because the last index also
    // stands for a target the placer found no room for.
    const std::vector<TrafficLabels> layouts = {{Side::aboveBelow, true, true}, {Side::right, true, true}, {Side::left, true, true},
                                                {Side::aboveBelow, true, false}, {Side::right, true, false}, {Side::left, true, false},
                                                {Side::aboveBelow, false, false}};
    for (const size_t i : order) {
        const LabelRequest& target = targets[i];
        std::vector<std::vector<QRectF>> arrangements;
        for (const TrafficLabels& layout : layouts) {
            const auto [tag, label] = plateBoxes(target.tag, target.label, layout);
            std::vector<QRectF> boxes;
            for (const std::optional<QRectF>& plate : {tag, label}) {
                if (plate) {
                    boxes.push_back(plate->translated(target.screen));
                }
            }
            arrangements.push_back(std::move(boxes));
        }
        const std::optional<std::vector<QRectF>> placed = placer.placeTogether(arrangements);
        // The placer returns boxes and not an index, so the layout is found by comparing them.
        // Equal arrangements resolve to the first: without a label the first and fourth layouts
        // give the same single box, and index 0 draws the same as index 3.
        const auto index = placed ? std::find(arrangements.begin(), arrangements.end(), *placed) - arrangements.begin() : layouts.size() - 1;
        // Written at the target's own index, not in placing order, so the result lines up with the
        // input.
        chosen[i] = layouts[size_t(index)];
    }
    return chosen;
}

QColor TrafficMarker::color(TrafficAlertStatus status)
{
    // Amber for a traffic advisory; any other status, including one added later, falls to blue.
    return QColor::fromRgba(status == TrafficAlertStatus::trafficAdvisory ? 0xFFFBBF24 : 0xFF3B82F6);
}

// Positive when the target is higher: 5250 against our 5500 gives -250.
std::optional<int> TrafficMarker::relativeAltitude(const Traffic& target, std::optional<double> ownAltitudeFt)
{
    if (!ownAltitudeFt) {
        return std::nullopt;
    }
    return static_cast<int>(std::lround(target.altitude - *ownAltitudeFt));
}

std::optional<QString> TrafficMarker::formatAltitudeTag(std::optional<int> relativeFeet)
{
    if (!relativeFeet) {
        return std::nullopt;
    }
    // Divides as floating point so that lround sees the fraction: 250 feet gives 2.5 and "+03",
    // -50 gives "-01", and -49 gives "00" without a sign.
    const long hundreds = std::lround(*relativeFeet / 100.0);
    if (hundreds == 0) {
        return QStringLiteral("00");
    }
    // The sign is added after padding, so it stands before the zeros. Two digits are a minimum:
    // 12000 feet gives "+120".
    const QString digits = QStringLiteral("%1").arg(std::labs(hundreds), 2, 10, QLatin1Char('0'));
    return (hundreds > 0 ? QStringLiteral("+") : QStringLiteral("-")) + digits;
}

std::optional<QString> TrafficMarker::label(const Traffic& target, const std::optional<QString>& tail)
{
    // An empty call sign counts as absent, so the tail gets its turn.
    if (target.callsign && !target.callsign->isEmpty()) {
        return target.callsign;
    }
    if (tail && !tail->isEmpty()) {
        return tail;
    }
    return std::nullopt;
}

MapMarker TrafficMarker::marker(const Traffic& target, std::optional<double> ownAltitudeFt,
    const std::optional<QString>& tail, std::function<void()> onTap, const TrafficLabels& layout)
{
    MapMarker marker;
    marker.id = QStringLiteral("traffic_") + target.icaoAddress;
    marker.position = target.position;
    marker.onTap = std::move(onTap);
    // The look key takes this rounded tag and not the exact altitude, so a change from 260 to 270
    // feet, "+03" both times, needs no new picture.
    const std::optional<QString> tag = formatAltitudeTag(relativeAltitude(target, ownAltitudeFt));
    const std::optional<QString> text = label(target, tail);
    // The box can be lopsided, so the anchor is worked out from it as a fraction: a box from -40
    // to 68 puts the arrowhead's centre at 40 / 108 of the width.
    const QRectF box = trafficBox(plateBoxes(tag, text, layout));
    marker.size = box.size();
    // The arrowhead's centre stands on the target.
    marker.anchor = QPointF(-box.left() / box.width(), -box.top() / box.height());
    // Everything the symbol shows: a target whose track, tag, label and their places hold from
    // one traffic state to the next keeps its picture.
    marker.look = QStringLiteral("traffic|%1|%2|%3|%4|%5|%6%7%8")
                      .arg(TrafficPictures::headingBucket(target.track), 0, 'g', 17)
                      .arg(static_cast<int>(target.alertStatus))
                      .arg(target.onGround ? 1 : 0)
                      .arg(tag ? QStringLiteral("t") + *tag : QString(), text ? QStringLiteral("l") + *text : QString())
                      .arg(static_cast<int>(layout.side))
                      .arg(layout.tag ? 1 : 0)
                      .arg(layout.label ? 1 : 0);
    const QPointF centre = -box.topLeft();
    // The captures are copies, so the lambda can run after the target and texts passed in here are
    // gone.
    marker.paint = [target, tag, text, layout, centre](QPainter& painter, const QSizeF&) { paint(painter, centre, target, tag, text, layout); };
    return marker;
}

void TrafficMarker::paint(QPainter& painter, QPointF c, const Traffic& target, const std::optional<QString>& tag,
    const std::optional<QString>& text, const TrafficLabels& layout)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor alert = color(target.alertStatus);
    // The pieces come from pictures painted once (a traffic update moves and re-places them).
    TrafficPictures::drawArrowhead(painter, c, TrafficPictures::headingBucket(target.track), alert, target.onGround);
    // A box exists only where its text does, which is what allows the tag and text to be
    // dereferenced below.
    const auto [tagBox, labelBox] = plateBoxes(tag, text, layout);
    if (tagBox) {
        QColor border = alert;
        border.setAlphaF(0.5);
        TrafficPictures::drawPlate(painter, *tag, TrafficPictures::Font::tag, alert, border, tagBox->translated(c));
    }
    if (labelBox) {
        TrafficPictures::drawPlate(painter, *text, TrafficPictures::Font::label, QColor::fromRgba(0xFFCBD5E1), Qt::transparent,
            labelBox->translated(c));
    }
    painter.restore();
}

void TrafficMarker::paintArrowhead(QPainter& painter, const QRectF& box, const QColor& fill, bool hollow)
{
    const double w = box.width();
    const double h = box.height();
    const QPointF c = box.center();
    QPainterPath path;
    // In a 40-pixel box the tip is 16 above the centre, the barbs 10 out and 12 down, and the
    // notch 2 below the centre. The barbs are about 15.6 from the centre, so the tip sets the
    // turning circle.
    path.moveTo(c.x(), c.y() - 0.4 * h);
    path.lineTo(c.x() + 0.25 * w, c.y() + 0.3 * h);
    path.lineTo(c.x(), c.y() + 0.05 * h);
    path.lineTo(c.x() - 0.25 * w, c.y() + 0.3 * h);
    path.closeSubpath();
    // The black stroke goes first and needs an empty brush, or drawPath would fill the shape as
    // well. Half its width falls inside the path, where the fill covers it; a hollow arrowhead
    // keeps that half and shows the map inside.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 4.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    if (!hollow) {
        painter.fillPath(path, fill);
    }
    painter.setPen(QPen(fill, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
}

} // namespace qm
