#include "presentation/map/metar_sheet.h"

#include "presentation/common/app_theme.h"

#include "presentation/common/material_icons.h"
#include "presentation/weather/weather_colors.h"

#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace qm {
namespace {

// One labelled value: icon, label in capitals, the value and its unit.
QWidget* metarInfoCard(const QString& key, const QString& icon, const QString& label, const QString& unit, const QString& value)
{
    auto* card = new QWidget;
    card->setObjectName(key);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#%1 { background: #1E293B; border-radius: 10px; }").arg(key));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    auto* head = new QHBoxLayout;
    auto* glyph = new QLabel;
    glyph->setPixmap(MaterialIcons::icon(icon, QColor::fromRgba(0xFF94A3B8)).pixmap(14, 14));
    auto* caption = new QLabel(label.toUpper());
    caption->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 10px; font-weight: 600; letter-spacing: 1px;"));
    head->addWidget(glyph);
    head->addWidget(caption, 1);
    column->addLayout(head);
    auto* text = new QLabel(unit.isEmpty() ? value : value + QLatin1Char(' ') + unit);
    text->setObjectName(key + QStringLiteral("_value"));
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: #F1F5F9; font-size: 15px; font-weight: 600;"));
    column->addWidget(text);
    return card;
}

QString metarRoundedDegrees(std::optional<double> celsius, TemperatureUnits units)
{
    if (!celsius) {
        return QStringLiteral("--");
    }
    const double value = units == TemperatureUnits::f ? *celsius * 9.0 / 5.0 + 32.0 : *celsius;
    return QString::number(static_cast<long long>(std::round(value)));
}

} // namespace

QString MetarSheet::formatAltimeter(std::optional<double> altimeter)
{
    if (!altimeter) {
        return QStringLiteral("----");
    }
    const double inHg = *altimeter >= 900.0 && *altimeter <= 1100.0 ? *altimeter / 33.8639 : *altimeter;
    return QString::number(inHg, 'f', 2) + QStringLiteral(" inHg");
}

QString MetarSheet::temperatureText(std::optional<double> tempC, std::optional<double> dewpointC, TemperatureUnits units)
{
    return metarRoundedDegrees(tempC, units) + QStringLiteral("° / ") + metarRoundedDegrees(dewpointC, units) + QStringLiteral("°");
}

MetarSheet::MetarSheet(const Metar& metar, TemperatureUnits units, const Clock& clock, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("metar_sheet"));
    const FlightCategory category = metar.calculatedFlightCategory();
    const QColor color = flightCategoryColor(category);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(12);

    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("metar_sheet_header"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral("#metar_sheet_header { background: %1; border-radius: 12px; }").arg(AppTheme::rgba(color, 0.15)));
    auto* headRow = new QHBoxLayout(header);
    headRow->setContentsMargins(16, 14, 10, 14);
    headRow->setSpacing(14);
    auto* badge = new QLabel(storedText(category));
    badge->setObjectName(QStringLiteral("metar_sheet_category"));
    badge->setFixedSize(48, 48);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 24px; font-size: 12px; font-weight: 700;").arg(color.name()));
    auto* glow = new QGraphicsDropShadowEffect(badge);
    glow->setColor(QColor(color.red(), color.green(), color.blue(), 102));
    glow->setBlurRadius(16);
    glow->setOffset(0, 0);
    badge->setGraphicsEffect(glow);
    headRow->addWidget(badge);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* station = new QLabel(metar.stationId);
    station->setObjectName(QStringLiteral("metar_sheet_station"));
    station->setStyleSheet(QStringLiteral("color: #F1F5F9; font-family: monospace; font-size: 22px; font-weight: 700;"));
    auto* age = new QLabel(metar.ageDescription(clock));
    age->setObjectName(QStringLiteral("metar_sheet_age"));
    age->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(metar.isStale(clock) ? QStringLiteral("#FBBF24") : QStringLiteral("#94A3B8")));
    titles->addWidget(station);
    titles->addWidget(age);
    headRow->addLayout(titles, 1);
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("metar_sheet_close"));
    close->setToolTip(QStringLiteral("Close"));
    close->setIcon(MaterialIcons::icon(QStringLiteral("close"), QColor::fromRgba(0xFF94A3B8)));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &MetarSheet::closeRequested);
    m_close = close;
    headRow->addWidget(close, 0, Qt::AlignTop);
    column->addWidget(header);

    auto* cards = new QGridLayout;
    cards->setSpacing(10);
    const QString visibility = metar.visibilityMi ? QString::number(*metar.visibilityMi, 'f', 1) : QStringLiteral("---");
    cards->addWidget(metarInfoCard(QStringLiteral("metar_card_wind"), QStringLiteral("air"), QStringLiteral("Wind"), QStringLiteral("kt"),
                         metar.windDescription()), 0, 0);
    cards->addWidget(metarInfoCard(QStringLiteral("metar_card_visibility"), QStringLiteral("visibility"), QStringLiteral("Visibility"),
                         QStringLiteral("SM"), visibility), 0, 1);
    cards->addWidget(metarInfoCard(QStringLiteral("metar_card_temperature"), QStringLiteral("thermostat"), QStringLiteral("Temp / Dew"),
                         units == TemperatureUnits::f ? QStringLiteral("F") : QStringLiteral("C"),
                         temperatureText(metar.tempC, metar.dewpointC, units)), 1, 0);
    cards->addWidget(metarInfoCard(QStringLiteral("metar_card_altimeter"), QStringLiteral("speed"), QStringLiteral("Altimeter"), QString(),
                         formatAltimeter(metar.altimeterInHg)), 1, 1);
    column->addLayout(cards);
    if (!metar.clouds.empty()) {
        QStringList layers;
        for (const CloudLayer& layer : metar.clouds) {
            layers << layer.description();
        }
        column->addWidget(metarInfoCard(QStringLiteral("metar_card_clouds"), QStringLiteral("cloud"), QStringLiteral("Clouds"), QString(),
            layers.join(QStringLiteral(", "))));
    }
    if (!metar.weatherPhenomena.isEmpty()) {
        column->addWidget(metarInfoCard(QStringLiteral("metar_card_weather"), QStringLiteral("grain"), QStringLiteral("Weather"), QString(),
            metar.weatherPhenomena.join(QStringLiteral(", "))));
    }
    auto* raw = new QWidget;
    raw->setObjectName(QStringLiteral("metar_sheet_raw"));
    raw->setAttribute(Qt::WA_StyledBackground);
    raw->setStyleSheet(QStringLiteral("#metar_sheet_raw { background: #0F172A; border: 1px solid #334155; border-radius: 10px; }"));
    auto* rawColumn = new QVBoxLayout(raw);
    rawColumn->setContentsMargins(12, 10, 12, 10);
    auto* caption = new QLabel(QStringLiteral("RAW METAR"));
    caption->setStyleSheet(QStringLiteral("color: #64748B; font-size: 10px; font-weight: 600; letter-spacing: 1px;"));
    auto* text = new QLabel(metar.rawText);
    text->setObjectName(QStringLiteral("metar_sheet_raw_text"));
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setStyleSheet(QStringLiteral("color: #E2E8F0; font-family: monospace; font-size: 12px;"));
    rawColumn->addWidget(caption);
    rawColumn->addWidget(text);
    column->addWidget(raw);
    column->addStretch(1);
}

void MetarSheet::setCloseVisible(bool visible)
{
    m_close->setVisible(visible);
}

} // namespace qm
