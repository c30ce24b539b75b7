#include "presentation/map/traffic_marker.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qm {
namespace {

QFont trafficMonoFont(int pixelSize, bool bold)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// A text on a dark rounded plate, centred on x with its top (or bottom) at y.
void paintTrafficPlate(QPainter& painter, const QString& text, const QFont& font, const QColor& textColor,
    const QColor& border, double centerX, double y, bool atTop)
{
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(text) + 8, metrics.height() + 2);
    const QRectF box(centerX - size.width() / 2, atTop ? y : y - size.height(), size.width(), size.height());
    painter.setPen(border.alpha() > 0 ? QPen(border, 0.5) : Qt::NoPen);
    painter.setBrush(QColor(15, 23, 42, 204));
    painter.drawRoundedRect(box, 4, 4);
    painter.setPen(textColor);
    painter.drawText(box, Qt::AlignCenter, text);
}

} // namespace

QColor TrafficMarker::color(TrafficAlertStatus status)
{
    return QColor::fromRgba(status == TrafficAlertStatus::trafficAdvisory ? 0xFFFBBF24 : 0xFF3B82F6);
}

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
    const long hundreds = std::lround(*relativeFeet / 100.0);
    if (hundreds == 0) {
        return QStringLiteral("00");
    }
    const QString digits = QStringLiteral("%1").arg(std::labs(hundreds), 2, 10, QLatin1Char('0'));
    return (hundreds > 0 ? QStringLiteral("+") : QStringLiteral("-")) + digits;
}

std::optional<QString> TrafficMarker::label(const Traffic& target, const std::optional<QString>& tail)
{
    if (target.callsign && !target.callsign->isEmpty()) {
        return target.callsign;
    }
    if (tail && !tail->isEmpty()) {
        return tail;
    }
    return std::nullopt;
}

MapMarker TrafficMarker::marker(const Traffic& target, std::optional<double> ownAltitudeFt,
    const std::optional<QString>& tail, std::function<void()> onTap)
{
    MapMarker marker;
    marker.id = QStringLiteral("traffic_") + target.icaoAddress;
    marker.position = target.position;
    marker.size = {kWidth, kHeight};
    marker.onTap = std::move(onTap);
    const std::optional<QString> tag = formatAltitudeTag(relativeAltitude(target, ownAltitudeFt));
    const std::optional<QString> text = label(target, tail);
    // Everything the symbol shows: a target whose track, tag and label hold from one traffic
    // state to the next keeps its picture.
    marker.look = QStringLiteral("traffic|%1|%2|%3|%4|%5|%6")
                      .arg(target.track, 0, 'g', 17)
                      .arg(static_cast<int>(target.alertStatus))
                      .arg(target.onGround ? 1 : 0)
                      .arg(tag ? QStringLiteral("t") + *tag : QString(), text ? QStringLiteral("l") + *text : QString());
    marker.paint = [target, tag, text](QPainter& painter, const QSizeF& size) { paint(painter, size, target, tag, text); };
    return marker;
}

void TrafficMarker::paint(QPainter& painter, const QSizeF& size, const Traffic& target, const std::optional<QString>& tag,
    const std::optional<QString>& text)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor alert = color(target.alertStatus);
    const QPointF c(size.width() / 2, size.height() / 2);
    painter.save();
    painter.translate(c);
    painter.rotate(target.track);
    paintArrowhead(painter, QRectF(-kSymbolSize / 2, -kSymbolSize / 2, kSymbolSize, kSymbolSize), alert, target.onGround);
    painter.restore();
    if (tag) {
        QColor border = alert;
        border.setAlphaF(0.5);
        paintTrafficPlate(painter, *tag, trafficMonoFont(10, true), alert, border, c.x(), 0, true);
    }
    if (text) {
        paintTrafficPlate(painter, *text, trafficMonoFont(9, false), QColor::fromRgba(0xFFCBD5E1), Qt::transparent, c.x(),
            size.height(), false);
    }
    painter.restore();
}

void TrafficMarker::paintArrowhead(QPainter& painter, const QRectF& box, const QColor& fill, bool hollow)
{
    const double w = box.width();
    const double h = box.height();
    const QPointF c = box.center();
    QPainterPath path;
    path.moveTo(c.x(), c.y() - 0.4 * h);
    path.lineTo(c.x() + 0.25 * w, c.y() + 0.3 * h);
    path.lineTo(c.x(), c.y() + 0.05 * h);
    path.lineTo(c.x() - 0.25 * w, c.y() + 0.3 * h);
    path.closeSubpath();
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
