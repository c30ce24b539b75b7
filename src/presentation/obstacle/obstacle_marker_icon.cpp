#include "presentation/obstacle/obstacle_marker_icon.h"

#include "presentation/common/material_icons.h"

#include <QPainter>

namespace qm {

ObstacleMarkerIcon::ObstacleMarkerIcon(ObstacleMarkerVisual visual, QWidget* parent) : QWidget(parent), m_visual(visual)
{
    setObjectName(QStringLiteral("obstacle_marker_icon"));
    setFixedSize(static_cast<int>(kBoxSize), static_cast<int>(kBoxSize));
    setAttribute(Qt::WA_TranslucentBackground);
}

void ObstacleMarkerIcon::paint(QPainter& painter, const QSizeF& box, const ObstacleMarkerVisual& visual)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QPointF centre(box.width() / 2.0, box.height() / 2.0);
    const double disc = visual.iconSize + 6.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 140));
    painter.drawEllipse(centre, disc / 2.0, disc / 2.0);

    const QRectF glyphBox(centre.x() - visual.iconSize / 2.0, centre.y() - visual.iconSize / 2.0, visual.iconSize, visual.iconSize);
    const QString glyph = MaterialIcons::glyph(QStringLiteral("cell_tower"));
    painter.setFont(MaterialIcons::font(static_cast<int>(visual.iconSize)));
    // A soft shadow: the glyph a little offset in translucent black.
    painter.setPen(QColor(0, 0, 0, 110));
    painter.drawText(glyphBox.translated(0.8, 0.8), Qt::AlignCenter, glyph);
    painter.setPen(QColor::fromRgba(visual.color));
    painter.drawText(glyphBox, Qt::AlignCenter, glyph);

    if (visual.lighted) {
        painter.setPen(QPen(QColor(15, 23, 42), 1.0));
        painter.setBrush(QColor::fromRgba(0xFFEF4444));
        painter.drawEllipse(QPointF(centre.x(), glyphBox.top() + 1.5), 2.5, 2.5);
    }
    painter.restore();
}

void ObstacleMarkerIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QSizeF(width(), height()), m_visual);
}

} // namespace qm
