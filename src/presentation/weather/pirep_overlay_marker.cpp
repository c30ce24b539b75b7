/*
 * Draws a pilot report's symbol, either for the map or as a widget. Both ways run through the
 * static paint, which takes colour and icon from resolvePirepDisplay, so the two pictures cannot
 * drift apart. mapMarker packs that drawing and the tap callback into a MapMarker; the widget
 * calls paint from its own paint event.
 */
#include "presentation/weather/pirep_overlay_marker.h"

#include "presentation/common/material_icons.h"
#include "presentation/weather/pirep_display.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace qm {

PirepOverlayMarker::PirepOverlayMarker(Pirep pirep, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), m_pirep(std::move(pirep)), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("pirep_overlay_marker"));
    setFixedSize(kSize.toSize());
    setCursor(Qt::PointingHandCursor);
    setToolTip(m_pirep.isUrgent() ? QStringLiteral("Urgent pilot report") : QStringLiteral("Pilot report"));
}

QString PirepOverlayMarker::altitudeLabel(const Pirep& pirep)
{
    // Rounds to the nearest hundred: 8450 ft is 84.5 hundreds and reads "85". An altitude of 40 ft
    // reads "0", which is not the same as the empty text for none.
    return pirep.altitudeFt ? QString::number(std::lround(*pirep.altitudeFt / 100.0)) : QString();
}

void PirepOverlayMarker::paint(QPainter& painter, const QSizeF& box, const Pirep& pirep)
{
    const PirepDisplay display = resolvePirepDisplay(pirep);
    const bool urgent = pirep.isUrgent();
    // The painter belongs to the caller, so its pen, brush and font are restored at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Room around the box for the urgent glow.
    const QRectF frame = QRectF(QPointF(0, 0), box).adjusted(3, 3, -3, -3);
    if (urgent) {
        QColor glow = display.color;
        // Rings are drawn from the outermost inwards with alpha 0.1, 0.13 and 0.2; as they
        // overlap, the glow strengthens towards the frame. The widest reaches 3 pixels out,
        // exactly the margin left above.
        for (int i = 3; i >= 1; --i) {
            glow.setAlphaF(0.4 / (i + 1));
            painter.setPen(Qt::NoPen);
            painter.setBrush(glow);
            painter.drawRoundedRect(frame.adjusted(-i, -i, i, i), 4 + i, 4 + i);
        }
    }
    QColor border = display.color;
    if (!urgent) {
        border.setAlphaF(0.6);
    }
    painter.setPen(QPen(border, urgent ? 2.0 : 1.0));
    painter.setBrush(QColor(15, 23, 42, 235));
    painter.drawRoundedRect(frame, 4, 4);

    const QString altitude = altitudeLabel(pirep);
    QFont iconFont = MaterialIcons::font(16);
    painter.setFont(iconFont);
    painter.setPen(display.color);
    // Without an altitude the icon is centred in the whole frame. Otherwise it gets an 18 pixel
    // band at the top; in the standard 32 by 38 box this leaves 14 pixels for the text.
    const QRectF iconBox = altitude.isEmpty() ? frame : QRectF(frame.left(), frame.top() + 1, frame.width(), 18);
    painter.drawText(iconBox, Qt::AlignCenter, MaterialIcons::glyph(display.icon));
    if (!altitude.isEmpty()) {
        QFont text(QStringLiteral("monospace"));
        text.setStyleHint(QFont::Monospace);
        text.setPixelSize(9);
        text.setBold(true);
        painter.setFont(text);
        painter.drawText(QRectF(frame.left(), frame.top() + 18, frame.width(), frame.height() - 18), Qt::AlignHCenter | Qt::AlignTop, altitude);
    }
    painter.restore();
}

MapMarker PirepOverlayMarker::mapMarker(const Pirep& pirep, const QString& id, std::function<void()> onTap)
{
    MapMarker marker;
    marker.id = id;
    marker.position = LatLng{pirep.latitude, pirep.longitude};
    marker.size = kSize;
    marker.onTap = std::move(onTap);
    // The closure keeps its own copy of the report, because the map may paint long after the
    // caller's reference is gone.
    marker.paint = [pirep](QPainter& painter, const QSizeF& box) { paint(painter, box, pirep); };
    return marker;
}

void PirepOverlayMarker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, size(), m_pirep);
}

void PirepOverlayMarker::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing outside the widget cancels the click. An empty callback must be tested, since
    // calling an empty std::function throws.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
        m_onTap();
    }
}

} // namespace qm
