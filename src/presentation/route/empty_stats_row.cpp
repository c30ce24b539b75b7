/*
 * Paints a one-line hint with an icon in front, centred as a group within a row of fixed height.
 * The text is elided first and the group's width is measured from the elided text, so the centring
 * stays right when the row is narrow.
 */
#include "presentation/route/empty_stats_row.h"

#include "presentation/common/material_icons.h"

#include <QPainter>

namespace qm {

EmptyStatsRow::EmptyStatsRow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("empty_stats_row"));
    setAccessibleName(text());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(32);
}

void EmptyStatsRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor grey(0x64, 0x74, 0x8B);
    QFont textFont = font();
    textFont.setPixelSize(12);
    textFont.setItalic(true);
    const QFontMetrics metrics(textFont);
    constexpr int iconSize = 16;
    constexpr int gap = 6;
    // The 16 is a margin of 8 at each end. A width of 260 leaves 222 pixels for the text, and a
    // width of 60 leaves 22.
    const int room = std::max(0, width() - 16 - iconSize - gap);
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, room);
    const int total = iconSize + gap + metrics.horizontalAdvance(shown);
    int x = std::max(8, (width() - total) / 2);
    painter.setFont(MaterialIcons::font(iconSize));
    painter.setPen(grey);
    painter.drawText(QRect(x, 0, iconSize, height()), Qt::AlignCenter, MaterialIcons::glyph(QStringLiteral("add_location")));
    x += iconSize + gap;
    painter.setFont(textFont);
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

} // namespace qm
