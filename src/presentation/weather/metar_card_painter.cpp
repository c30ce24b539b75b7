/*
 * Measures and paints one METAR card directly with a QPainter. The constructor prepares the fonts,
 * and both height and paint build on the same private row helpers, so a row sized through height
 * has room for what paint then draws. The header and the four-value row are present on every card,
 * while the ceiling and the chips take space only when the report has them. paint goes down the
 * card with a running y, and the order of its rows, their gaps and the chip wrapping have to stay
 * in step with height.
 */
#include "presentation/weather/metar_card_painter.h"

#include "domain/navigation/unit_formatter.h"
#include "presentation/common/material_icons.h"
#include "presentation/weather/flight_category_badge.h"
#include "presentation/weather/metar_card.h"
#include "presentation/weather/weather_colors.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

// The badge's padding at its medium size, as FlightCategoryBadge draws it.
constexpr int kMetarBadgePadX = 8;
constexpr int kMetarBadgePadY = 4;
constexpr int kMetarHeaderGap = 8;
constexpr int kMetarHeaderIconBox = 24;
constexpr int kMetarItemIconBox = 16;
constexpr int kMetarItemGap = 8;
constexpr int kMetarCeilingIconBox = 18;
constexpr int kMetarChipGap = 6;
constexpr int kMetarChipPadX = 8;
constexpr int kMetarChipPadY = 2;

// Sizes are in pixels, so text keeps its proportion to the pixel constants above. The proportional
// variant starts from the application font as it is at the time of the call.
QFont metarPainterFont(int pixelSize, bool bold, bool mono)
{
    QFont font = mono ? QFont(QStringLiteral("monospace")) : QApplication::font();
    // The style hint lets Qt pick some other fixed-pitch family when none is called "monospace".
    if (mono) {
        font.setStyleHint(QFont::Monospace);
    }
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// The icon is a character of an icon font, so it is drawn as centred text. The painter's font and
// pen stay changed afterwards, and whatever draws next has to set its own.
void metarPainterIcon(QPainter& painter, const QRectF& box, const QString& name, int pixelSize, const QColor& color)
{
    painter.setFont(MaterialIcons::font(pixelSize));
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, MaterialIcons::glyph(name));
}

// Plain text, vertically centred in `box`, cut with an ellipsis where it does not fit.
void metarPainterText(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, const QColor& color,
                      Qt::Alignment horizontal = Qt::AlignLeft)
{
    painter.setFont(font);
    painter.setPen(color);
    const QFontMetricsF metrics(font);
    // Whole text whenever it fits (advances are fractional; the box is not).
    const QString shown = metrics.horizontalAdvance(text) <= box.width() + 0.5 ? text : metrics.elidedText(text, Qt::ElideRight, box.width());
    // The 2 px of extra room keep the last glyph from being clipped when the text passed the
    // half-pixel tolerance above.
    painter.drawText(box.adjusted(0, 0, 2, 0), horizontal | Qt::AlignVCenter, shown);
}

// Both chipsHeight and paint take chip widths from here, so they break lines at the same chips. A
// text 30 px wide gives a chip of 30 + 2 * 8 = 46 px.
int metarChipWidth(const QFontMetrics& metrics, const QString& text)
{
    return metrics.horizontalAdvance(text) + 2 * kMetarChipPadX;
}

} // namespace

// The fonts are built once and reused for each card. A later change of the application font does
// not reach a painter that already exists.
MetarCardPainter::MetarCardPainter()
    : m_station(metarPainterFont(18, true, true)), m_badge(metarPainterFont(12, true, true)), m_caption(metarPainterFont(11, false, false)),
      m_value(metarPainterFont(14, true, true)), m_age(metarPainterFont(12, false, false)), m_ceiling(metarPainterFont(12, false, false)),
      m_layers(metarPainterFont(12, false, true)), m_chip(metarPainterFont(11, false, true))
{
}

int MetarCardPainter::headerHeight() const
{
    // The last 2 px are the badge's border, one on each side. paint computes the badge's height
    // with the same sum, so a change here belongs there too.
    const int badge = QFontMetrics(m_badge).height() + 2 * kMetarBadgePadY + 2;
    return std::max({QFontMetrics(m_station).height(), badge, kMetarHeaderIconBox, QFontMetrics(m_age).height()});
}

// Caption line, a gap of 2 px, then the value line. paint places the values at captionRow + 2 and
// moves on by this height, so the two must agree.
int MetarCardPainter::itemsHeight() const
{
    return std::max(kMetarItemIconBox, QFontMetrics(m_caption).height()) + 2 + QFontMetrics(m_value).height();
}

// Icon, ceiling text and layers share one line, so the tallest of them decides.
int MetarCardPainter::ceilingHeight() const
{
    return std::max({kMetarCeilingIconBox, QFontMetrics(m_ceiling).height(), QFontMetrics(m_layers).height()});
}

// Runs the same wrapping as paint without drawing. With a width of 100 and chips of 46, 46 and 40
// px, the second ends at 52 + 46 = 98 and stays, the third would end at 104 + 40 = 144 and wraps.
// Two lines of 18 px chips then need 2 * 18 + 6 = 42 px.
int MetarCardPainter::chipsHeight(const QStringList& chips, int width) const
{
    if (chips.isEmpty()) {
        return 0;
    }
    const QFontMetrics metrics(m_chip);
    const int chipHeight = metrics.height() + 2 * kMetarChipPadY;
    int lines = 1;
    int x = 0;
    for (const QString& chip : chips) {
        // A chip wider than the row is cut down to the row's width, and paint shortens its text.
        const int w = std::min(width, metarChipWidth(metrics, chip));
        // The x > 0 test keeps the first chip of a line where it is; without it a chip could open
        // a new line and leave an empty one behind.
        if (x > 0 && x + w > width) {
            ++lines;
            x = 0;
        }
        x += w + kMetarChipGap;
    }
    return lines * chipHeight + (lines - 1) * kMetarChipGap;
}

int MetarCardPainter::height(const Metar& metar, int width) const
{
    // Keeps the wrapping width positive even when the card is narrower than its own padding.
    const int inner = std::max(1, width - 2 * kPadX);
    int h = 2 * kPadY + headerHeight() + kRowGap + itemsHeight();
    // An optional row adds its own gap above it, so a missing row leaves no double gap. The test
    // is for presence, so a ceiling of 0 ft still gets its row.
    if (metar.ceilingFt()) {
        h += kRowGap + ceilingHeight();
    }
    if (!metar.weatherPhenomena.isEmpty()) {
        h += kRowGap + chipsHeight(metar.weatherPhenomena, inner);
    }
    return h;
}

void MetarCardPainter::paint(QPainter& painter, const QRectF& rect, const Metar& metar, const WeatherDisplayUnits& units,
                             const Clock& clock, bool focused) const
{
    // The painter belongs to the caller, and the code below changes its hints, pen, brush and
    // font; the restore at the end undoes all of that.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const FlightCategory category = metar.calculatedFlightCategory();
    QColor frame = flightCategoryColor(category);
    frame.setAlphaF(0.3);
    painter.setPen(focused ? QPen(QColor::fromRgba(0xFF60A5FA), 2) : QPen(frame, 1));
    painter.setBrush(QColor::fromRgba(0xFF1E293B));
    // A stroke is centred on its path, so the half-pixel inset lets the 1 px frame fill whole
    // pixels inside rect.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);

    const double left = rect.left() + kPadX;
    const double right = rect.right() - kPadX;
    const double inner = std::max(1.0, right - left);
    // y is the top of the current row; each row moves it on for the next one.
    double y = rect.top() + kPadY;

    // Station, badge, weather icon; the age against the right edge.
    const int header = headerHeight();
    const QString ageText = metar.ageDescription(clock);
    const int ageWidth = QFontMetrics(m_age).horizontalAdvance(ageText);
    // The age is measured first because it is fixed to the right edge, and the station name may
    // use only the space before it.
    const double ageLeft = right - ageWidth;
    // Rounded up so that the box is not narrower than the fractional text width, as in 52.3 to 53,
    // which could shorten a name that fits.
    const int stationWidth = static_cast<int>(std::ceil(QFontMetricsF(m_station).horizontalAdvance(metar.stationId)));
    double x = left;
    metarPainterText(painter, QRectF(x, y, std::min<double>(stationWidth, std::max(0.0, ageLeft - x)), header), metar.stationId, m_station,
                     QColor::fromRgba(0xFFF8FAFC));
    x += stationWidth + kMetarHeaderGap;

    const QString badgeText = storedText(category).toUpper();
    const QColor badgeColor = FlightCategoryBadge::categoryColor(badgeText);
    const QFontMetrics badgeMetrics(m_badge);
    const QSizeF badgeSize(badgeMetrics.horizontalAdvance(badgeText) + 2 * kMetarBadgePadX + 2,
                           badgeMetrics.height() + 2 * kMetarBadgePadY + 2);
    const QRectF badge(x, y + (header - badgeSize.height()) / 2, badgeSize.width(), badgeSize.height());
    QColor badgeFill = badgeColor;
    badgeFill.setAlphaF(0.15);
    painter.setPen(QPen(badgeColor, 1));
    painter.setBrush(badgeFill);
    painter.drawRoundedRect(badge.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.setFont(m_badge);
    // The pen still holds badgeColor from the outline, so the text takes the same colour.
    painter.drawText(badge, Qt::AlignCenter, badgeText);
    x = badge.right() + kMetarHeaderGap;

    const MetarCard::WeatherIcon wx = MetarCard::weatherIcon(metar);
    metarPainterIcon(painter, QRectF(x, y + (header - kMetarHeaderIconBox) / 2.0, kMetarHeaderIconBox, kMetarHeaderIconBox), wx.name, 20,
                     wx.color);
    // The age width is a whole number of pixels; the extra pixel keeps rounding from cutting the
    // text.
    metarPainterText(painter, QRectF(ageLeft, y, ageWidth + 1, header), ageText, m_age, MetarCard::ageColor(metar, clock));
    y += header + kRowGap;

    // Temperature, wind, visibility and altimeter in four equal columns.
    const QString temp = metar.tempC ? UnitFormatter::temperature(units.temperature, *metar.tempC) : QStringLiteral("--");
    const struct {
        const char* icon;
        const char* caption;
        QString value;
    } items[4] = {{"thermostat", "Temp", temp},
                  {"air", "Wind", metar.windDescription()},
                  {"visibility", "Vis", MetarCard::visibilityText(metar.visibilityMi)},
                  {"speed", "Altim", MetarCard::altimeterText(metar.altimeterInHg)}};
    // Four columns have three gaps between them. A card 360 px wide has an inner width of 332, so
    // each column is (332 - 24) / 4 = 77 px and they start 85 px apart.
    const double column = (inner - 3 * kMetarItemGap) / 4.0;
    // The same caption height that itemsHeight uses; the two have to change together.
    const int captionRow = std::max(kMetarItemIconBox, QFontMetrics(m_caption).height());
    const int valueHeight = QFontMetrics(m_value).height();
    for (int i = 0; i < 4; ++i) {
        const double cx = left + i * (column + kMetarItemGap);
        metarPainterIcon(painter, QRectF(cx, y + (captionRow - kMetarItemIconBox) / 2.0, kMetarItemIconBox, kMetarItemIconBox),
                         QString::fromLatin1(items[i].icon), 12, QColor::fromRgba(0xFF64748B));
        const double captionLeft = cx + kMetarItemIconBox + 4;
        // The caption gets what the icon and its 4 px gap leave of the column, 57 of 77 px for
        // instance, and never a negative width.
        metarPainterText(painter, QRectF(captionLeft, y, std::max(0.0, cx + column - captionLeft), captionRow),
                         QString::fromLatin1(items[i].caption), m_caption, QColor::fromRgba(0xFF64748B));
        metarPainterText(painter, QRectF(cx, y + captionRow + 2, column, valueHeight), items[i].value, m_value, QColor::fromRgba(0xFFE2E8F0));
    }
    y += itemsHeight();

    if (const std::optional<int> ceiling = metar.ceilingFt()) {
        y += kRowGap;
        const int row = ceilingHeight();
        metarPainterIcon(painter, QRectF(left, y + (row - kMetarCeilingIconBox) / 2.0, kMetarCeilingIconBox, kMetarCeilingIconBox),
                         QStringLiteral("cloud"), 14, QColor::fromRgba(0xFF94A3B8));
        double cx = left + kMetarCeilingIconBox + 6;
        const QString text = QStringLiteral("Ceiling ") + UnitFormatter::altitudeCompact(*ceiling, units.altitude);
        const int textWidth = QFontMetrics(m_ceiling).horizontalAdvance(text);
        metarPainterText(painter, QRectF(cx, y, std::min<double>(textWidth + 1, std::max(0.0, right - cx)), row), text, m_ceiling,
                         QColor::fromRgba(0xFFCBD5E1));
        // Moves by the full text width even if the text was cut. In that case cx lies beyond
        // right, and the test below drops the layers.
        cx += textWidth + 6;
        if (!metar.clouds.empty() && cx < right) {
            QStringList layers;
            for (const CloudLayer& layer : metar.clouds) {
                layers << layer.description();
            }
            // The layers are joined into one line and shortened at the right edge, not wrapped, so
            // the row's height does not depend on their number.
            metarPainterText(painter, QRectF(cx, y, right - cx, row), layers.join(QLatin1Char(' ')), m_layers, QColor::fromRgba(0xFF94A3B8));
        }
        y += row;
    }

    if (!metar.weatherPhenomena.isEmpty()) {
        y += kRowGap;
        const QFontMetrics metrics(m_chip);
        const int chipHeight = metrics.height() + 2 * kMetarChipPadY;
        double cx = left;
        for (const QString& entry : metar.weatherPhenomena) {
            const double w = std::min<double>(inner, metarChipWidth(metrics, entry));
            // The same line break as in chipsHeight, measured from left instead of 0. If only one
            // of them changes, chips can run past the height reserved for the card.
            if (cx > left && cx + w > right) {
                cx = left;
                y += chipHeight + kMetarChipGap;
            }
            const QRectF chip(cx, y, w, chipHeight);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(0xFF334155));
            painter.drawRoundedRect(chip, 6, 6);
            // The text box leaves out the padding on both sides but takes one pixel back, so that
            // a chip width based on rounded metrics does not shorten its own text.
            metarPainterText(painter, chip.adjusted(kMetarChipPadX, 0, -kMetarChipPadX + 1, 0), entry, m_chip, QColor::fromRgba(0xFFE2E8F0),
                             Qt::AlignHCenter);
            cx += w + kMetarChipGap;
        }
    }
    painter.restore();
}

} // namespace qm
