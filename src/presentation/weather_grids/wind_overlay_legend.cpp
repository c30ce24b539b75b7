/*
 * Draws the wind colour key from windLegendStops(), which supplies both the blocks and the numbers
 * below them, so the widget keeps no scale of its own.
 */
#include "presentation/weather_grids/wind_overlay_legend.h"

#include "presentation/weather_grids/wind_speed_scale.h"

#include <QFontMetrics>
#include <QPainter>

namespace qm {
namespace {

constexpr int kWindLegendBarHeight = 8;
constexpr int kWindLegendGap = 3;

QFont windLegendFont(const QWidget* widget, int pixelSize)
{
    QFont font = widget->font();
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

WindOverlayLegend::WindOverlayLegend(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("key_overlay_legend_wind"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// One text for each stop, in the same order, because paintEvent indexes this list by stop. The
// cast drops any fraction of a knot.
QStringList WindOverlayLegend::labels() const
{
    QStringList texts;
    for (const WindLegendStop& stop : windLegendStops()) {
        texts << QString::number(static_cast<int>(stop.knots));
    }
    return texts;
}

QSize WindOverlayLegend::sizeHint() const
{
    const QFontMetrics numbers(windLegendFont(this, 10));
    const QFontMetrics unitMetrics(windLegendFont(this, 10));
    // Bar, gap, a line of numbers, a line for the unit and 2 spare pixels: with text 12 pixels
    // high, 8 + 3 + 12 + 12 + 2 = 37.
    return {200, kWindLegendBarHeight + kWindLegendGap + numbers.height() + unitMetrics.height() + 2};
}

void WindOverlayLegend::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const std::vector<WindLegendStop>& stops = windLegendStops();
    const int count = static_cast<int>(stops.size());
    const double cell = double(width()) / count;
    for (int i = 0; i < count; ++i) {
        // Cells are rarely whole pixels wide, so each block runs half a pixel into the next to
        // leave no seam.
        painter.fillRect(QRectF(i * cell, 0, cell + 0.5, kWindLegendBarHeight), QColor::fromRgba(stops[static_cast<std::size_t>(i)].argb));
    }
    const QFont font = windLegendFont(this, 10);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    painter.setPen(QColor(0xFF94A3B8));
    const QStringList texts = labels();
    const int top = kWindLegendBarHeight + kWindLegendGap;
    painter.setClipRect(rect());
    for (int i = 0; i < count; ++i) {
        // Spread from the bar's left edge to its right edge: the first flush left, the last flush right.
        const double anchor = count > 1 ? double(i) / (count - 1) * width() : 0.0;
        const int textWidth = metrics.horizontalAdvance(texts[i]);
        // Centred on the anchor, then held inside the widget. With seven stops, a width of 200 and
        // text 12 wide, the second label starts at 33.3 - 6 = 27.3, while the last moves from 194
        // back to 188.
        const double x = std::clamp(anchor - textWidth / 2.0, 0.0, double(width() - textWidth));
        painter.drawText(QPointF(x, top + metrics.ascent()), texts[i]);
    }
    // drawText takes a baseline, hence one full line down plus the ascent.
    painter.drawText(QPointF(0, top + metrics.height() + metrics.ascent()), unit());
}

} // namespace qm
