/*
 * Builds the map marker of a user waypoint and paints it: a flag glyph with two shadows, then the
 * name on a dark rounded plate below. marker fixes the size and stores a lambda that calls paint
 * with whatever size it is given.
 */
#include "presentation/map/user_waypoint_marker.h"

#include "presentation/common/material_icons.h"

#include <QPainter>

namespace qm {

MapMarker UserWaypointMarker::marker(const UserWaypoint& waypoint, std::function<void()> onTap)
{
    MapMarker marker;
    marker.id = QStringLiteral("user_waypoint_") + waypoint.id;
    marker.position = waypoint.location();
    marker.size = {kWidth, kHeight};
    marker.onTap = std::move(onTap);
    // The name is copied, so the lambda does not depend on the waypoint outliving this call.
    marker.paint = [name = waypoint.name](QPainter& painter, const QSizeF& size) { paint(painter, size, name); };
    return marker;
}

void UserWaypointMarker::paint(QPainter& painter, const QSizeF& size, const QString& name)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor amber = QColor::fromRgba(0xFFFBBF24);
    const QString flag = MaterialIcons::glyph(QStringLiteral("flag"));
    const QRectF iconBox(size.width() / 2 - 11, 0, 22, 22);
    painter.setFont(MaterialIcons::font(22));
    // Two soft black shadows keep the flag readable on a bright chart.
    for (const auto& [offset, alpha] : {std::pair{2.0, 90}, std::pair{1.0, 140}}) {
        painter.setPen(QColor(0, 0, 0, alpha));
        painter.drawText(iconBox.translated(0, offset), Qt::AlignCenter, flag);
    }
    painter.setPen(amber);
    painter.drawText(iconBox, Qt::AlignCenter, flag);

    QFont font = painter.font();
    // Starts from a default font, since the painter still holds the icon font.
    font = QFont();
    font.setPixelSize(10);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const double maxWidth = size.width() - 8;
    // At a width of 86 the plate may take 78 and the text 70. The plate adds 10 to the text, so
    // only a nearly full-width name meets the 78 limit.
    const QString text = metrics.elidedText(name, Qt::ElideRight, maxWidth - 8);
    const double width = std::min(maxWidth, metrics.horizontalAdvance(text) + 10);
    const QRectF label(size.width() / 2 - width / 2, 24, width, metrics.height() + 3);
    QColor border = amber;
    border.setAlphaF(0.6);
    painter.setPen(QPen(border, 0.5));
    painter.setBrush(QColor(0, 0, 0, 166));
    painter.drawRoundedRect(label, 4, 4);
    painter.setPen(amber);
    painter.drawText(label, Qt::AlignCenter, text);
    painter.restore();
}

} // namespace qm
