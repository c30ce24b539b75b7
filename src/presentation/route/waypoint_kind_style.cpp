/*
 * Maps a search hit's type to a symbol name and colour, and draws that pair into a box. Callers
 * get a style from of() and then call paint() on it.
 */
#include "presentation/route/waypoint_kind_style.h"

#include "presentation/common/material_icons.h"

#include <QPainter>

namespace qm {

WaypointKindStyle WaypointKindStyle::of(WaypointSearchResultType type)
{
    switch (type) {
    case WaypointSearchResultType::airport: return {QStringLiteral("flight_takeoff"), QColor::fromRgb(0x22C55E)};
    case WaypointSearchResultType::navaid: return {QStringLiteral("cell_tower"), QColor::fromRgb(0x22D3EE)};
    case WaypointSearchResultType::fix: return {QStringLiteral("place"), QColor::fromRgb(0xD946EF)};
    case WaypointSearchResultType::coordinate: return {QStringLiteral("gps_fixed"), QColor::fromRgb(0x3B82F6)};
    case WaypointSearchResultType::user: return {QStringLiteral("flag"), QColor::fromRgb(0xFBBF24)};
    }
    // Reached only by a value outside the cases above; it gets the coordinate mark.
    return {QStringLiteral("gps_fixed"), QColor::fromRgb(0x3B82F6)};
}

void WaypointKindStyle::paint(QPainter& painter, const QRectF& box, int symbolPx, bool tinted) const
{
    // Paired with restore() below, so the caller's pen, brush, font and hints survive.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (tinted) {
        // A copy is faded, so the symbol keeps the full colour.
        QColor tint = color;
        tint.setAlphaF(0.2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(box, 8, 8);
    }
    painter.setFont(MaterialIcons::font(symbolPx));
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, MaterialIcons::glyph(icon));
    painter.restore();
}

} // namespace qm
