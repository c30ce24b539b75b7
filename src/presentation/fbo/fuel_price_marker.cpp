/*
 * Turns an airport's fuel price into a map marker that draws itself. marker() fills in the id,
 * position, size and tap handler and stores a callback to paint(), which draws the box and the
 * figures from text().
 */
#include "presentation/fbo/fuel_price_marker.h"

#include "presentation/fbo/fbo_colors.h"

#include <QPainter>
#include <QPainterPath>

namespace qm {

QString FuelPriceMarker::text(double price) { return QStringLiteral("$") + QString::number(price, 'f', 2); }

MapMarker FuelPriceMarker::marker(const QString& airportId, const LatLng& position, double price, std::function<void()> onTap)
{
    MapMarker marker;
    marker.id = QStringLiteral("fuel_price_") + airportId;
    marker.position = position;
    marker.size = {kWidth, kHeight};
    marker.onTap = std::move(onTap);
    // The price is captured by value, so a changed price needs a new marker.
    marker.paint = [price](QPainter& painter, const QSizeF& size) { paint(painter, size, price); };
    return marker;
}

void FuelPriceMarker::paint(QPainter& painter, const QSizeF& size, double price)
{
    // Paired with restore() below, so the pen, brush, font and antialiasing set here do not leak
    // into later drawing with the same painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor green = QColor::fromRgba(FboColors::green);
    const QRectF box = QRectF(QPointF(0, 0), size).adjusted(1.5, 1.5, -1.5, -1.5);
    // The glow: a few widening, fading outlines.
    for (int i = 3; i >= 1; --i) {
        QColor glow = green;
        // From the outside in, the widths are 3.6, 2.4 and 1.2 and the opacities about 0.03, 0.07
        // and 0.10, so the glow grows stronger towards the box.
        glow.setAlphaF(0.10 * (4 - i) / 3.0);
        painter.setPen(QPen(glow, i * 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 5, 5);
    }
    QColor border = green;
    border.setAlphaF(0.7);
    painter.setPen(QPen(border, 1));
    painter.setBrush(QColor(0x0F, 0x17, 0x2A, 235));
    painter.drawRoundedRect(box, 5, 5);
    painter.setPen(green);
    painter.setFont(FboColors::priceFont(11));
    painter.drawText(box, Qt::AlignCenter, text(price));
    painter.restore();
}

} // namespace qm
