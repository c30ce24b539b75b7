/*
 * Turns flight statistics into three labelled figures and paints them on one line, scaled down
 * when the widget is too narrow. setStats builds the items through itemsFor and asks for a new
 * layout and repaint only when something visible has changed. Measuring and painting both walk the
 * same item list with the same fonts and gaps, so a change to one has to be made in the other as
 * well.
 */
#include "presentation/route/flight_stats_row.h"

#include "presentation/common/holder_scope.h"
#include "presentation/common/material_icons.h"
#include "presentation/preferences/preferences_bloc.h"
#include "presentation/route/route_panel_kit.h"

#include <QPainter>

namespace qm {
namespace {

constexpr int kStatsRowHeight = 34;
constexpr int kStatsRowPadding = 10;
constexpr int kStatsDividerSpace = 12;
constexpr int kStatsMarkSize = 13;
constexpr int kStatsMarkGap = 3;
constexpr int kStatsLabelGap = 6;

QFont statsLabelFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(10);
    font.setWeight(QFont::DemiBold);
    // The spacing adds 1.2 pixels per character and counts in the measured width, so labels have
    // to be measured with this very font.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    return font;
}

QFont statsValueFont()
{
    return RoutePanelKit::mono(14, QFont::Bold);
}

// The width of one item at natural size.
int statsItemWidth(const FlightStatsRow::Item& item, const QFont& labelFont, const QFont& valueFont)
{
    // Adds up the same steps, in the same order, as paintEvent takes along x: label, optional
    // winds mark, value, optional information mark. If the two drift apart, the shrink factor no
    // longer fits what is drawn.
    int width = QFontMetrics(labelFont).horizontalAdvance(item.label);
    if (item.windsMark) {
        width += kStatsMarkGap + kStatsMarkSize;
    }
    width += kStatsLabelGap + QFontMetrics(valueFont).horizontalAdvance(item.value);
    if (item.infoMark()) {
        width += kStatsMarkGap + kStatsMarkSize;
    }
    return width;
}

} // namespace

QColor FlightStatsRow::Item::valueColor() const
{
    return active ? accent : QColor::fromRgba(inactiveGrey);
}

FlightStatsRow::FlightStatsRow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("flight_stats_row"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(kStatsRowHeight);
    // Filled here so that the row has a size and something to paint before the first setStats.
    // Without an aircraft, only the distance is active.
    m_items = itemsFor(m_stats, false, m_fallbackUnits);
}

std::vector<FlightStatsRow::Item> FlightStatsRow::itemsFor(const FlightStats& stats, bool aircraftSelected, DistanceUnits units)
{
    // The order matters: setStats reads the winds mark from index 1, the time. The winds mark
    // follows the statistics alone, while the active state of time and fuel follows the aircraft.
    return {
        Item{QStringLiteral("DIST"), stats.distanceFormatted(units), QColor::fromRgba(RoutePanelKit::blue), true, false},
        Item{QStringLiteral("ETE"), stats.eteFormatted(), QColor::fromRgba(RoutePanelKit::green), aircraftSelected, stats.windsApplied},
        Item{QStringLiteral("FUEL"), stats.fuelFormatted(), QColor::fromRgba(RoutePanelKit::amber), aircraftSelected, false},
    };
}

void FlightStatsRow::setStats(const FlightStats& stats, bool aircraftSelected)
{
    // The pilot's unit as it is now; the row follows a change at its next figures.
    DistanceUnits units = m_fallbackUnits;
    // Looked up on every call, not kept, so the current preference is used each time. When no
    // holder is found, the fallback unit stays; setting that unit alone changes nothing shown
    // until the next call here.
    if (const PreferencesBloc* preferences = HolderScope::find<PreferencesBloc>(this)) {
        units = preferences->state().preferences.distanceUnits;
    }
    m_stats = stats;
    std::vector<Item> items = itemsFor(stats, aircraftSelected, units);
    // Has to run before the new items are moved into the member. The accent isn't compared because
    // itemsFor gives each label a fixed colour. The size test comes first, since this form of
    // std::equal takes the second range to be at least as long as the first.
    const bool changed = items.size() != m_items.size() ||
        !std::equal(items.begin(), items.end(), m_items.begin(), [](const Item& a, const Item& b) {
            return a.label == b.label && a.value == b.value && a.active == b.active && a.windsMark == b.windsMark;
        });
    m_items = std::move(items);
    if (changed) {
        // The summary is read from m_items, so this comes after the move above.
        setAccessibleName(summaryText());
        setToolTip(m_items[1].windsMark ? QStringLiteral("Time and fuel use the winds aloft at the cruise altitude") : QString());
        // The natural width depends on the texts and marks, so the layout has to ask for the size
        // hint again.
        updateGeometry();
        update();
    }
}

QString FlightStatsRow::summaryText() const
{
    QStringList parts;
    for (const Item& item : m_items) {
        parts << item.label + QLatin1Char(' ') + item.value;
    }
    return parts.join(QStringLiteral(", "));
}

int FlightStatsRow::naturalWidth() const
{
    const QFont labelFont = statsLabelFont(font());
    const QFont valueFont = statsValueFont();
    int width = 2 * kStatsRowPadding;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (i > 0) {
            // One divider takes 12 + 1 + 12 = 25 pixels. Three items have two dividers, which with
            // the padding of 10 at both ends makes 70 pixels before any text.
            width += 2 * kStatsDividerSpace + 1;
        }
        width += statsItemWidth(m_items[i], labelFont, valueFont);
    }
    return width;
}

QSize FlightStatsRow::sizeHint() const
{
    return {naturalWidth(), kStatsRowHeight};
}

QSize FlightStatsRow::minimumSizeHint() const
{
    // The line shrinks to any width.
    return {40, kStatsRowHeight};
}

void FlightStatsRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const int natural = naturalWidth();
    // Shrinks uniformly to the width, left-aligned and centred in height; never grows.
    if (natural > width() && natural > 0) {
        // With a natural width of 300 in a widget 240 wide the scale is 0.8, and the line moves
        // down by 34 * 0.2 / 2 = 3.4 pixels to stay centred. The translation comes before the
        // scaling so that this offset is in widget pixels and isn't shrunk itself.
        const double scale = static_cast<double>(width()) / natural;
        painter.translate(0, height() * (1.0 - scale) / 2.0);
        painter.scale(scale, scale);
    }
    const QFont labelFont = statsLabelFont(font());
    const QFont valueFont = statsValueFont();
    const QFontMetrics labelMetrics(labelFont);
    const QFontMetrics valueMetrics(valueFont);
    // From here on coordinates are those of the unscaled line, so the constant height is used and
    // the painter does the shrinking.
    const int h = kStatsRowHeight;
    const QColor labelGrey(0x94, 0xA3, 0xB8);
    int x = kStatsRowPadding;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const Item& item = m_items[i];
        if (i > 0) {
            x += kStatsDividerSpace;
            painter.fillRect(QRect(x, (h - 16) / 2, 1, 16), QColor(0x33, 0x41, 0x55));
            x += 1 + kStatsDividerSpace;
        }
        painter.setFont(labelFont);
        painter.setPen(labelGrey);
        const int labelWidth = labelMetrics.horizontalAdvance(item.label);
        // The 2 extra pixels only give the glyphs slack at the right edge of the rectangle; x
        // advances by the measured width alone, in step with statsItemWidth.
        painter.drawText(QRect(x, 0, labelWidth + 2, h), Qt::AlignVCenter | Qt::AlignLeft, item.label);
        x += labelWidth;
        if (item.windsMark) {
            x += kStatsMarkGap;
            painter.setFont(MaterialIcons::font(kStatsMarkSize));
            painter.setPen(QColor::fromRgba(RoutePanelKit::cyan));
            painter.drawText(QRect(x, 0, kStatsMarkSize, h), Qt::AlignCenter, MaterialIcons::glyph(QStringLiteral("air")));
            x += kStatsMarkSize;
        }
        x += kStatsLabelGap;
        painter.setFont(valueFont);
        painter.setPen(item.valueColor());
        const int valueWidth = valueMetrics.horizontalAdvance(item.value);
        painter.drawText(QRect(x, 0, valueWidth + 2, h), Qt::AlignVCenter | Qt::AlignLeft, item.value);
        x += valueWidth;
        if (item.infoMark()) {
            x += kStatsMarkGap;
            painter.setFont(MaterialIcons::font(kStatsMarkSize));
            painter.setPen(QColor::fromRgba(inactiveGrey));
            painter.drawText(QRect(x, 0, kStatsMarkSize, h), Qt::AlignCenter, MaterialIcons::glyph(QStringLiteral("info_outline")));
            x += kStatsMarkSize;
        }
    }
}

} // namespace qm
