#include "presentation/airport/airport_header.h"

#include "domain/navigation/unit_formatter.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/material_icons.h"
#include "presentation/weather/flight_category_badge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

QWidget* airportHeaderStat(const QString& key, const QString& label, const QString& value)
{
    auto* stat = new QWidget;
    stat->setObjectName(QStringLiteral("airport_header_") + key);
    stat->setProperty("statValue", value);
    auto* column = new QVBoxLayout(stat);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* name = new QLabel(label);
    name->setStyleSheet(QStringLiteral("color: #64748B; font-size: 10px;"));
    column->addWidget(name, 0, Qt::AlignHCenter);
    auto* text = new QLabel(value);
    text->setStyleSheet(QStringLiteral("color: #E2E8F0; font-family: monospace; font-size: 13px;"));
    column->addWidget(text, 0, Qt::AlignHCenter);
    return stat;
}

QLabel* airportHeaderGlyph(const QString& name, int size, const QColor& color)
{
    auto* label = new QLabel(MaterialIcons::glyph(name));
    label->setFont(MaterialIcons::font(size));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    return label;
}

} // namespace

QString AirportHeader::formatAltimeter(std::optional<double> value)
{
    if (!value) {
        return QStringLiteral("--");
    }
    double inches = *value;
    if (inches >= 27.0 && inches <= 32.0) {
        // Already inches of mercury.
    } else if (inches >= 900.0 && inches <= 1100.0) {
        inches = inches / 33.8639;
    }
    return QString::number(inches, 'f', 2) + QStringLiteral("\"");
}

QString AirportHeader::visibilityText(std::optional<double> miles)
{
    if (!miles) {
        return QStringLiteral("--");
    }
    if (*miles >= 10.0) {
        return QStringLiteral("10+ SM");
    }
    return QString::number(UnitFormatter::roundHalfAway(*miles)) + QStringLiteral(" SM");
}

AirportHeader::Icon AirportHeader::weatherIcon(const Metar& metar)
{
    if (metar.hasConvection()) {
        return {QStringLiteral("thunderstorm"), QColor::fromRgba(0xFFFBBF24)};
    }
    const QString wx = metar.weatherPhenomena.join(QLatin1Char(' ')).toUpper();
    if (wx.contains(QLatin1String("RA")) || wx.contains(QLatin1String("DZ"))) {
        return {QStringLiteral("water_drop"), QColor::fromRgba(0xFF60A5FA)};
    }
    if (wx.contains(QLatin1String("SN"))) {
        return {QStringLiteral("ac_unit"), QColor::fromRgba(0xFFE2E8F0)};
    }
    if (wx.contains(QLatin1String("FG")) || wx.contains(QLatin1String("BR"))) {
        return {QStringLiteral("blur_on"), QColor::fromRgba(0xFF94A3B8)};
    }
    if (metar.hasWeather()) {
        return {QStringLiteral("cloud"), QColor::fromRgba(0xFF94A3B8)};
    }
    return {QStringLiteral("wb_sunny"), QColor::fromRgba(0xFF22C55E)};
}

AirportHeader::AirportHeader(const Airport& airport, const QString& displayId, const WeatherState& weather, WeatherDisplayUnits units,
                             std::function<void()> onRefresh, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("airport_header"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#airport_header { background: #0B1220; border-bottom: 1px solid #1E293B; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 16, 10);
    column->setSpacing(6);

    const Metar* metar = weather.metars.find(displayId.toUpper());
    if (metar) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* badge = new FlightCategoryBadge(storedText(metar->calculatedFlightCategory()), FlightCategoryBadgeSize::medium);
        badge->setObjectName(QStringLiteral("airport_header_category"));
        row->addWidget(badge);
        const Icon icon = weatherIcon(*metar);
        QLabel* glyph = airportHeaderGlyph(icon.name, 20, icon.color);
        glyph->setObjectName(QStringLiteral("airport_header_icon"));
        glyph->setProperty("iconName", icon.name);
        row->addWidget(glyph);
        const QString temp = metar->tempC ? UnitFormatter::temperature(units.temperature, *metar->tempC) : QStringLiteral("--");
        for (QWidget* stat : {airportHeaderStat(QStringLiteral("temp"), QStringLiteral("Temp"), temp),
                              airportHeaderStat(QStringLiteral("wind"), QStringLiteral("Wind"), metar->windDescription()),
                              airportHeaderStat(QStringLiteral("vis"), QStringLiteral("Vis"), visibilityText(metar->visibilityMi)),
                              airportHeaderStat(QStringLiteral("altim"), QStringLiteral("Altim"), formatAltimeter(metar->altimeterInHg))}) {
            row->addWidget(stat, 1);
        }
        auto* refresh = new QToolButton;
        refresh->setObjectName(QStringLiteral("airport_header_refresh"));
        refresh->setToolTip(QStringLiteral("Refresh weather"));
        refresh->setIcon(MaterialIcons::icon(QStringLiteral("refresh")));
        refresh->setAutoRaise(true);
        refresh->setCursor(Qt::PointingHandCursor);
        connect(refresh, &QToolButton::clicked, this, [onRefresh] {
            if (onRefresh) {
                onRefresh();
            }
        });
        row->addWidget(refresh);
        column->addLayout(row);
    } else if (weather.status == WeatherStatus::loading) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* ring = new CircularProgressIndicator(QColor::fromRgba(0xFF94A3B8));
        ring->setObjectName(QStringLiteral("airport_header_loading_ring"));
        ring->setFixedSize(14, 14);
        ring->setStrokeWidth(2);
        row->addWidget(ring);
        auto* loading = new QLabel(QStringLiteral("Loading weather..."));
        loading->setObjectName(QStringLiteral("airport_header_loading"));
        loading->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 12px;"));
        row->addWidget(loading);
        row->addStretch(1);
        column->addLayout(row);
    }

    QStringList parts;
    parts << UnitFormatter::altitudeFromInt(airport.elevation, units.altitude) + QStringLiteral(" MSL");
    if (airport.magneticVariation) {
        parts << QStringLiteral("Var ") + *airport.magneticVariation;
    }
    auto* info = new QHBoxLayout;
    info->setSpacing(8);
    auto* line = new QLabel(parts.join(QStringLiteral("   ")));
    line->setObjectName(QStringLiteral("airport_header_info"));
    line->setStyleSheet(QStringLiteral("color: #94A3B8; font-family: monospace; font-size: 12px;"));
    info->addWidget(line);
    if (metar && metar->ceilingFt()) {
        info->addWidget(airportHeaderGlyph(QStringLiteral("cloud"), 14, QColor::fromRgba(0xFF94A3B8)));
        auto* ceiling = new QLabel(UnitFormatter::altitudeCompact(*metar->ceilingFt(), units.altitude));
        ceiling->setObjectName(QStringLiteral("airport_header_ceiling"));
        ceiling->setStyleSheet(QStringLiteral("color: #94A3B8; font-family: monospace; font-size: 12px;"));
        info->addWidget(ceiling);
    }
    info->addStretch(1);
    column->addLayout(info);
}

} // namespace qm
