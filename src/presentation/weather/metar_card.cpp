#include "presentation/weather/metar_card.h"

#include "domain/navigation/unit_formatter.h"
#include "presentation/weather/flight_category_badge.h"
#include "presentation/weather/hazard_sheet_parts.h"
#include "presentation/weather/weather_colors.h"
#include "presentation/fbo/fbo_flow_layout.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <chrono>
#include <cmath>

namespace qm {
namespace {

QWidget* metarCardItem(const QString& key, const QString& icon, const QString& caption, const QString& value)
{
    auto* item = new QWidget;
    item->setObjectName(QStringLiteral("metar_card_") + key);
    auto* column = new QVBoxLayout(item);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    top->addWidget(HazardSheetParts::icon(icon, 12, QColor::fromRgba(0xFF64748B)));
    auto* cap = new QLabel(caption);
    cap->setStyleSheet(QStringLiteral("color: #64748B; font-size: 11px;"));
    top->addWidget(cap);
    top->addStretch();
    column->addLayout(top);
    auto* text = new QLabel(value);
    text->setObjectName(QStringLiteral("metar_card_") + key + QStringLiteral("_value"));
    text->setStyleSheet(QStringLiteral("color: #E2E8F0; font-family: monospace; font-size: 14px; font-weight: bold;"));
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
    setStyleSheet(QStringLiteral("#metar_card { background: #1E293B; border: 1px solid %1; border-radius: 12px; }")
                      .arg(HazardSheetParts::rgba(categoryColor, 0.3)));
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* station = new QLabel(m_metar.stationId);
    station->setObjectName(QStringLiteral("metar_card_station"));
    station->setStyleSheet(QStringLiteral("color: #F8FAFC; font-family: monospace; font-size: 18px; font-weight: bold;"));
    header->addWidget(station);
    auto* badge = new FlightCategoryBadge(storedText(category), FlightCategoryBadgeSize::medium);
    badge->setObjectName(QStringLiteral("metar_card_badge"));
    header->addWidget(badge);
    const WeatherIcon wx = weatherIcon(m_metar);
    QLabel* icon = HazardSheetParts::icon(wx.name, 20, wx.color);
    icon->setObjectName(QStringLiteral("metar_card_weather_icon"));
    header->addWidget(icon);
    header->addStretch();
    auto* age = new QLabel(m_metar.ageDescription(clock));
    age->setObjectName(QStringLiteral("metar_card_age"));
    const QColor ageCol = ageColor(m_metar, clock);
    age->setProperty("color", ageCol);
    age->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(ageCol.name()));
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
        row->addWidget(HazardSheetParts::icon(QStringLiteral("cloud"), 14, QColor::fromRgba(0xFF94A3B8)));
        auto* text = new QLabel(QStringLiteral("Ceiling ") + UnitFormatter::altitudeCompact(*ceiling, units.altitude));
        text->setObjectName(QStringLiteral("metar_card_ceiling"));
        text->setStyleSheet(QStringLiteral("color: #CBD5E1; font-size: 12px;"));
        row->addWidget(text);
        if (!m_metar.clouds.empty()) {
            QStringList layers;
            for (const CloudLayer& layer : m_metar.clouds) {
                layers << layer.description();
            }
            auto* list = new QLabel(layers.join(QLatin1Char(' ')));
            list->setObjectName(QStringLiteral("metar_card_layers"));
            list->setStyleSheet(QStringLiteral("color: #94A3B8; font-family: monospace; font-size: 12px;"));
            row->addWidget(list);
        }
        row->addStretch();
        column->addLayout(row);
    }

    if (!m_metar.weatherPhenomena.isEmpty()) {
        auto* chips = new QWidget;
        chips->setObjectName(QStringLiteral("metar_card_wx"));
        auto* flow = new FboFlowLayout(6, 6, chips);
        for (const QString& entry : m_metar.weatherPhenomena) {
            auto* chip = new QLabel(entry);
            chip->setObjectName(QStringLiteral("metar_card_wx_chip"));
            chip->setStyleSheet(QStringLiteral("color: #E2E8F0; background: #334155; border-radius: 6px; padding: 2px 8px;"
                                               " font-family: monospace; font-size: 11px;"));
            flow->addWidget(chip);
        }
        column->addWidget(chips);
    }

    if (showRawText) {
        auto* raw = new QLabel(m_metar.rawText);
        raw->setObjectName(QStringLiteral("metar_card_raw"));
        raw->setWordWrap(true);
        raw->setTextInteractionFlags(Qt::TextSelectableByMouse);
        raw->setStyleSheet(QStringLiteral("color: #CBD5E1; background: #0F172A; border-radius: 6px; padding: 8px;"
                                          " font-family: monospace; font-size: 12px;"));
        column->addWidget(raw);
    }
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
