#include "presentation/weather/metar_card.h"

#include "domain/navigation/unit_formatter.h"
#include "presentation/weather/flight_category_badge.h"
#include "presentation/common/material_icons.h"
#include "presentation/weather/weather_colors.h"
#include "presentation/common/flow_layout.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>

namespace qm {
namespace {

// Colours and fonts through the palette, not style sheets: the Conditions list holds hundreds
// of cards, and a style sheet per label costs more than the rest of the card together.
QLabel* metarCardLabel(const QString& text, QRgb color, int pixelSize, bool bold = false, bool mono = false)
{
    auto* label = new QLabel(text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(palette);
    QFont font = mono ? QFont(QStringLiteral("monospace")) : label->font();
    if (mono) {
        font.setStyleHint(QFont::Monospace);
    }
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

QLabel* metarCardIcon(const QString& name, int pixelSize, const QColor& color)
{
    auto* label = new QLabel(MaterialIcons::glyph(name));
    label->setFont(MaterialIcons::font(pixelSize));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setFixedSize(pixelSize + 4, pixelSize + 4);
    label->setAlignment(Qt::AlignCenter);
    label->setProperty("icon", name);
    label->setProperty("color", color);
    return label;
}

// A rounded tag painted behind its text.
class MetarCardChip : public QLabel {
public:
    MetarCardChip(const QString& text, QRgb fill, QRgb fg, int radius, QMargins padding) : QLabel(text), m_fill(fill), m_radius(radius)
    {
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgba(fg));
        setPalette(palette);
        setContentsMargins(padding);
        setAlignment(Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(m_fill));
            p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
        }
        QLabel::paintEvent(event);
    }

private:
    QRgb m_fill;
    int m_radius;
};

QWidget* metarCardItem(const QString& key, const QString& icon, const QString& caption, const QString& value)
{
    auto* item = new QWidget;
    item->setObjectName(QStringLiteral("metar_card_") + key);
    auto* column = new QVBoxLayout(item);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    top->addWidget(metarCardIcon(icon, 12, QColor::fromRgba(0xFF64748B)));
    top->addWidget(metarCardLabel(caption, 0xFF64748B, 11));
    top->addStretch();
    column->addLayout(top);
    QLabel* text = metarCardLabel(value, 0xFFE2E8F0, 14, true, true);
    text->setObjectName(QStringLiteral("metar_card_") + key + QStringLiteral("_value"));
    column->addWidget(text);
    return item;
}

} // namespace

QString MetarCard::visibilityText(std::optional<double> miles)
{
    if (!miles) {
        return QStringLiteral("--");
    }
    const double v = *miles;
    if (v >= 10) {
        return QStringLiteral("10+ SM");
    }
    if (v >= 1) {
        return QString::number(UnitFormatter::roundHalfAway(v)) + QStringLiteral(" SM");
    }
    const long long eighths = UnitFormatter::roundHalfAway(v * 8);
    if (eighths <= 1) {
        return QStringLiteral("1/8 SM");
    }
    if (eighths == 2) {
        return QStringLiteral("1/4 SM");
    }
    if (eighths <= 4) {
        return QStringLiteral("1/2 SM");
    }
    return QStringLiteral("3/4 SM");
}

QString MetarCard::altimeterText(std::optional<double> value)
{
    if (!value) {
        return QStringLiteral("--");
    }
    double v = *value;
    if (!(v >= 27 && v <= 32) && v >= 900 && v <= 1100) {
        v /= 33.8639;
    }
    return QString::number(v, 'f', 2) + QLatin1Char('"');
}

QColor MetarCard::ageColor(const Metar& metar, const Clock& clock)
{
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(metar.age(clock)).count();
    return QColor::fromRgba(minutes > 60 ? 0xFFFBBF24 : 0xFF64748B);
}

MetarCard::WeatherIcon MetarCard::weatherIcon(const Metar& metar)
{
    if (metar.hasConvection()) {
        return {QStringLiteral("thunderstorm"), QColor::fromRgba(0xFFFBBF24)};
    }
    if (!metar.weatherPhenomena.isEmpty()) {
        const QString wx = metar.weatherPhenomena.join(QLatin1Char(' ')).toUpper();
        if (wx.contains(QLatin1String("RA")) || wx.contains(QLatin1String("DZ"))) {
            return {QStringLiteral("water_drop"), QColor::fromRgba(0xFF60A5FA)};
        }
        if (wx.contains(QLatin1String("SN"))) {
            return {QStringLiteral("ac_unit"), QColor::fromRgba(0xFFCBD5E1)};
        }
        if (wx.contains(QLatin1String("FG")) || wx.contains(QLatin1String("BR")) || wx.contains(QLatin1String("HZ"))) {
            return {QStringLiteral("blur_on"), QColor::fromRgba(0xFF94A3B8)};
        }
        return {QStringLiteral("cloud"), QColor::fromRgba(0xFF94A3B8)};
    }
    if (metar.calculatedFlightCategory() == FlightCategory::vfr) {
        return {QStringLiteral("wb_sunny"), QColor::fromRgba(0xFF22C55E)};
    }
    return {QStringLiteral("cloud"), QColor::fromRgba(0xFF94A3B8)};
}

MetarCard::MetarCard(Metar metar, WeatherDisplayUnits units, const Clock& clock, std::function<void()> onTap, bool showRawText,
                     QWidget* parent)
    : QFrame(parent), m_metar(std::move(metar)), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("metar_card"));
    const FlightCategory category = m_metar.calculatedFlightCategory();
    const QColor categoryColor = flightCategoryColor(category);
    setProperty("frameColor", categoryColor);
    m_frame = categoryColor;
    m_frame.setAlphaF(0.3);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    QLabel* station = metarCardLabel(m_metar.stationId, 0xFFF8FAFC, 18, true, true);
    station->setObjectName(QStringLiteral("metar_card_station"));
    header->addWidget(station);
    auto* badge = new FlightCategoryBadge(storedText(category), FlightCategoryBadgeSize::medium);
    badge->setObjectName(QStringLiteral("metar_card_badge"));
    header->addWidget(badge);
    const WeatherIcon wx = weatherIcon(m_metar);
    QLabel* icon = metarCardIcon(wx.name, 20, wx.color);
    icon->setObjectName(QStringLiteral("metar_card_weather_icon"));
    header->addWidget(icon);
    header->addStretch();
    const QColor ageCol = ageColor(m_metar, clock);
    QLabel* age = metarCardLabel(m_metar.ageDescription(clock), ageCol.rgba(), 12);
    age->setObjectName(QStringLiteral("metar_card_age"));
    age->setProperty("color", ageCol);
    header->addWidget(age);
    column->addLayout(header);

    auto* items = new QGridLayout;
    items->setHorizontalSpacing(8);
    const QString temp = m_metar.tempC ? UnitFormatter::temperature(units.temperature, *m_metar.tempC) : QStringLiteral("--");
    items->addWidget(metarCardItem(QStringLiteral("temp"), QStringLiteral("thermostat"), QStringLiteral("Temp"), temp), 0, 0);
    items->addWidget(metarCardItem(QStringLiteral("wind"), QStringLiteral("air"), QStringLiteral("Wind"), m_metar.windDescription()), 0, 1);
    items->addWidget(
        metarCardItem(QStringLiteral("vis"), QStringLiteral("visibility"), QStringLiteral("Vis"), visibilityText(m_metar.visibilityMi)), 0, 2);
    items->addWidget(
        metarCardItem(QStringLiteral("altim"), QStringLiteral("speed"), QStringLiteral("Altim"), altimeterText(m_metar.altimeterInHg)), 0, 3);
    for (int c = 0; c < 4; ++c) {
        items->setColumnStretch(c, 1);
    }
    column->addLayout(items);

    if (const std::optional<int> ceiling = m_metar.ceilingFt()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(metarCardIcon(QStringLiteral("cloud"), 14, QColor::fromRgba(0xFF94A3B8)));
        QLabel* text = metarCardLabel(QStringLiteral("Ceiling ") + UnitFormatter::altitudeCompact(*ceiling, units.altitude), 0xFFCBD5E1, 12);
        text->setObjectName(QStringLiteral("metar_card_ceiling"));
        row->addWidget(text);
        if (!m_metar.clouds.empty()) {
            QStringList layers;
            for (const CloudLayer& layer : m_metar.clouds) {
                layers << layer.description();
            }
            QLabel* list = metarCardLabel(layers.join(QLatin1Char(' ')), 0xFF94A3B8, 12, false, true);
            list->setObjectName(QStringLiteral("metar_card_layers"));
            row->addWidget(list);
        }
        row->addStretch();
        column->addLayout(row);
    }

    if (!m_metar.weatherPhenomena.isEmpty()) {
        auto* chips = new QWidget;
        chips->setObjectName(QStringLiteral("metar_card_wx"));
        auto* flow = new FlowLayout(6, 6, chips);
        for (const QString& entry : m_metar.weatherPhenomena) {
            auto* chip = new MetarCardChip(entry, 0xFF334155, 0xFFE2E8F0, 6, QMargins(8, 2, 8, 2));
            QFont font(QStringLiteral("monospace"));
            font.setStyleHint(QFont::Monospace);
            font.setPixelSize(11);
            chip->setFont(font);
            chip->setObjectName(QStringLiteral("metar_card_wx_chip"));
            flow->addWidget(chip);
        }
        column->addWidget(chips);
    }

    if (showRawText) {
        auto* raw = new MetarCardChip(m_metar.rawText, 0xFF0F172A, 0xFFCBD5E1, 6, QMargins(8, 8, 8, 8));
        QFont font(QStringLiteral("monospace"));
        font.setStyleHint(QFont::Monospace);
        font.setPixelSize(12);
        raw->setFont(font);
        raw->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        raw->setObjectName(QStringLiteral("metar_card_raw"));
        raw->setWordWrap(true);
        raw->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(raw);
    }
}

void MetarCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_frame, 1));
    p.setBrush(QColor::fromRgba(0xFF1E293B));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

void MetarCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        m_onTap();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

} // namespace qm
