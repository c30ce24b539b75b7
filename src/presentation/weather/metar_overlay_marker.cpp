/*
 * Turns a METAR into a small map symbol, either a dot in the colour of its flight category or a
 * pill with one value. resolveTextAndColor picks the function for the chosen overlay, and its
 * empty result means there is nothing to draw. Both routes end in the same static paint: mapMarker
 * and mapLayer wrap it in a callback for the map, and the widget calls it from its paint event. A
 * station without a value is left out of the layer, while the widget shrinks to zero size.
 */
#include "presentation/weather/metar_overlay_marker.h"

#include "domain/navigation/unit_formatter.h"
#include "presentation/weather/weather_colors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace qm {
namespace {

const QColor kMetarPillMissing = QColor::fromRgba(0xFF64748B);

QColor metarPillColor(QRgb rgb) { return QColor::fromRgba(rgb); }

// For temperatures, not for differences: the 32 degree offset would distort a spread, which is why
// spreadPill converts both readings before subtracting.
double metarInUnits(double celsius, TemperatureUnits units) { return units == TemperatureUnits::f ? celsius * 9.0 / 5.0 + 32.0 : celsius; }

// A report with no ceiling still gets a pill, the grey "CLR", so this overlay has a symbol for
// each station.
MetarOverlayMarker::Pill ceilingPill(const Metar& metar)
{
    const std::optional<int> c = metar.ceilingFt();
    if (!c) {
        return {QStringLiteral("CLR"), kMetarPillMissing};
    }
    // Hundreds of feet, filled with zeros to three digits: 2500 ft gives "025". The colour below
    // goes by the unrounded feet, so 960 ft reads "010" but keeps the colour for less than 1000.
    const QString text = QStringLiteral("%1").arg(UnitFormatter::roundHalfAway(*c / 100.0), 3, 10, QLatin1Char('0'));
    // The limits are tested upwards and belong to the band above them: exactly 500 ft is no longer
    // in the lowest band, and exactly 3000 ft gets the last colour.
    if (*c < 500) {
        return {text, metarPillColor(0xFFD946EF)};
    }
    if (*c < 1000) {
        return {text, metarPillColor(0xFFEF4444)};
    }
    if (*c < 3000) {
        return {text, metarPillColor(0xFF3B82F6)};
    }
    return {text, metarPillColor(0xFF22C55E)};
}

std::optional<MetarOverlayMarker::Pill> visibilityPill(const Metar& metar)
{
    if (!metar.visibilityMi) {
        return std::nullopt;
    }
    const double v = *metar.visibilityMi;
    // The starting colour stands for less than 1 mile. Exactly 5 miles falls in the band from 3,
    // since only more than 5 reaches the top one.
    QColor color = metarPillColor(0xFFD946EF);
    if (v > 5) {
        color = metarPillColor(0xFF22C55E);
    } else if (v >= 3) {
        color = metarPillColor(0xFF3B82F6);
    } else if (v >= 1) {
        color = metarPillColor(0xFFEF4444);
    }
    QString text;
    // From 1 mile up the text is a whole number. Below that it is one of three fractions: 0.3
    // reads ½, and anything over 0.5 reads ¾, including 0.9.
    if (v >= 1) {
        text = QString::number(UnitFormatter::roundHalfAway(v));
    } else if (v <= 0.25) {
        text = QStringLiteral("¼");
    } else if (v <= 0.5) {
        text = QStringLiteral("½");
    } else {
        text = QStringLiteral("¾");
    }
    return MetarOverlayMarker::Pill{text, color};
}

// The colour bands are in Celsius whatever unit is shown, so switching units changes the number
// but not the colour. 15 °C reads 59° in Fahrenheit and is in the same band either way.
std::optional<MetarOverlayMarker::Pill> temperaturePill(const Metar& metar, TemperatureUnits units)
{
    if (!metar.tempC) {
        return std::nullopt;
    }
    const double t = *metar.tempC;
    QColor color = metarPillColor(0xFFEF4444);
    if (t <= 0) {
        color = metarPillColor(0xFF22D3EE);
    } else if (t <= 15) {
        color = metarPillColor(0xFF22C55E);
    } else if (t <= 30) {
        color = metarPillColor(0xFFFACC15);
    }
    return MetarOverlayMarker::Pill{QString::number(UnitFormatter::roundHalfAway(metarInUnits(t, units))) + QStringLiteral("°"), color};
}

// Needs both temperature and dew point. The starting colour covers a spread under 2 °C, a negative
// one included.
std::optional<MetarOverlayMarker::Pill> spreadPill(const Metar& metar, TemperatureUnits units)
{
    if (!metar.tempC || !metar.dewpointC) {
        return std::nullopt;
    }
    const double s = *metar.tempC - *metar.dewpointC;
    QColor color = metarPillColor(0xFFEF4444);
    if (s > 10) {
        color = metarPillColor(0xFF22C55E);
    } else if (s >= 5) {
        color = metarPillColor(0xFFFACC15);
    } else if (s >= 2) {
        color = metarPillColor(0xFFFBBF24);
    }
    // Converting both readings cancels the offset: 20 and 15 °C give 68 - 59 = 9° in Fahrenheit,
    // while the colour is chosen from the 5 °C difference.
    const double shown = metarInUnits(*metar.tempC, units) - metarInUnits(*metar.dewpointC, units);
    return MetarOverlayMarker::Pill{QString::number(UnitFormatter::roundHalfAway(shown)) + QStringLiteral("°"), color};
}

} // namespace

std::optional<MetarOverlayMarker::Pill> MetarOverlayMarker::resolveTextAndColor(const Metar& metar, MetarOverlayType type,
                                                                                TemperatureUnits units)
{
    switch (type) {
    case MetarOverlayType::flightCategories:
        return std::nullopt;
    case MetarOverlayType::ceilings:
        return ceilingPill(metar);
    case MetarOverlayType::visibility:
        return visibilityPill(metar);
    case MetarOverlayType::temperature:
        return temperaturePill(metar, units);
    case MetarOverlayType::dewPointSpread:
        return spreadPill(metar, units);
    }
    // Reached only by a value outside the listed cases. Having no default label lets the compiler
    // warn when an overlay type is added and not handled.
    return std::nullopt;
}

// Draws from the painter's origin to the size of box, so the caller must have moved the origin to
// the symbol's top left corner.
void MetarOverlayMarker::paint(QPainter& painter, const QSizeF& box, const Metar& metar, MetarOverlayType type, TemperatureUnits units)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(box.width() / 2, box.height() / 2);
    if (type == MetarOverlayType::flightCategories) {
        const QColor fill = flightCategoryColor(metar.calculatedFlightCategory());
        // The soft glow: the fill colour at 40 %, spread 1 and fading over 4 px.
        for (int i = 4; i >= 1; --i) {
            QColor glow = fill;
            // The rings go from large to small and add up towards the centre: the outer one has
            // radius 10 and alpha 0.05, the inner one radius 8.5 and alpha 0.2. Radius 10 just
            // fills the 20 px of kDotBox.
            glow.setAlphaF(0.4 * (1.0 - (i - 1) / 4.0) * 0.5);
            painter.setPen(Qt::NoPen);
            painter.setBrush(glow);
            painter.drawEllipse(centre, 7 + 1 + i * 0.5, 7 + 1 + i * 0.5);
        }
        painter.setBrush(fill);
        QColor ring = Qt::white;
        ring.setAlphaF(0.8);
        painter.setPen(QPen(ring, 1.5));
        painter.drawEllipse(centre, 7, 7);
        painter.restore();
        return;
    }
    const std::optional<Pill> pill = resolveTextAndColor(metar, type, units);
    if (!pill) {
        // Every early return has to restore the painter, or the caller's save stack is left
        // unbalanced.
        painter.restore();
        return;
    }
    QFont font(QStringLiteral("monospace"));
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    // The text gets 4 px on each side, up to the box's width. The height is 10 * 1.2 + 4 = 16 px,
    // which fits the 18 px of kPillBox.
    const double w = std::min(box.width(), metrics.horizontalAdvance(pill->text) + 8);
    const double h = std::min(box.height(), 10 * 1.2 + 4);
    const QRectF rect(centre.x() - w / 2, centre.y() - h / 2, w, h);
    QColor frame = pill->color;
    frame.setAlphaF(0.6);
    painter.setPen(QPen(frame, 1));
    painter.setBrush(QColor::fromRgba(0xFF0F172A));
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.setPen(pill->color);
    painter.drawText(rect, Qt::AlignCenter, pill->text);
    painter.restore();
}

std::optional<MapMarker> MetarOverlayMarker::mapMarker(const Metar& metar, MetarOverlayType type, TemperatureUnits units,
                                                       std::function<void()> onTap)
{
    if (type != MetarOverlayType::flightCategories && !resolveTextAndColor(metar, type, units)) {
        return std::nullopt;
    }
    MapMarker marker;
    // Upper case gives a station the same id however its name is written. Two reports of one
    // station would share an id.
    marker.id = QStringLiteral("metar_") + metar.stationId.toUpper();
    marker.position = metar.location;
    marker.size = type == MetarOverlayType::flightCategories ? kDotBox : kPillBox;
    marker.onTap = std::move(onTap);
    // The callback holds its own copy of the report, so the marker does not depend on the caller's
    // data; a newer report needs a new marker.
    marker.paint = [metar, type, units](QPainter& painter, const QSizeF& box) { paint(painter, box, metar, type, units); };
    return marker;
}

std::shared_ptr<MarkerLayer> MetarOverlayMarker::mapLayer(const std::vector<Metar>& metars, MetarOverlayType type,
                                                          TemperatureUnits units, std::function<void(const Metar&)> onTap)
{
    std::vector<MapMarker> markers;
    markers.reserve(metars.size());
    for (const Metar& metar : metars) {
        std::function<void()> tap;
        // Without a handler tap stays empty. Wrapping an empty onTap would give a callback that
        // looks usable but throws when called.
        if (onTap) {
            tap = [onTap, metar] { onTap(metar); };
        }
        if (std::optional<MapMarker> marker = mapMarker(metar, type, units, std::move(tap))) {
            markers.push_back(std::move(*marker));
        }
    }
    return std::make_shared<MarkerLayer>(kLayerKey, std::move(markers));
}

MetarOverlayMarker::MetarOverlayMarker(Metar metar, MetarOverlayType type, TemperatureUnits units, std::function<void()> onTap,
                                       QWidget* parent)
    : QWidget(parent), m_metar(std::move(metar)), m_type(type), m_units(units), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("metar_overlay_marker"));
    setAttribute(Qt::WA_TranslucentBackground);
    // The members are already set here, which isDrawn relies on. They do not change later, so the
    // size is settled once.
    setFixedSize(isDrawn() ? sizeHint() : QSize(0, 0));
}

// The dot needs its own test because resolveTextAndColor returns nothing for flightCategories,
// although a dot is drawn.
bool MetarOverlayMarker::isDrawn() const
{
    return m_type == MetarOverlayType::flightCategories || resolveTextAndColor(m_metar, m_type, m_units).has_value();
}

QSize MetarOverlayMarker::sizeHint() const
{
    return (m_type == MetarOverlayType::flightCategories ? kDotBox : kPillBox).toSize();
}

void MetarOverlayMarker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QSizeF(size()), m_metar, m_type, m_units);
}

void MetarOverlayMarker::mouseReleaseEvent(QMouseEvent* event)
{
    // After a press the widget keeps receiving the mouse, so the release can come from outside it;
    // dragging off before letting go therefore cancels the tap. Other releases go to the base
    // class, which ignores them so that the parent can have them.
    if (m_onTap && isDrawn() && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        m_onTap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace qm
