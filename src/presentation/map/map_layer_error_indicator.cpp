#include "presentation/map/map_layer_error_indicator.h"

#include "presentation/common/material_icons.h"

#include <QMouseEvent>
#include <QPainter>

namespace qm {
namespace {

QFont errorChipFont()
{
    QFont font;
    font.setPointSizeF(11);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

MapLayerErrorIndicator::MapLayerErrorIndicator(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("key_map_layer_error_indicator"));
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Open the layers panel"));
    hide();
}

QStringList MapLayerErrorIndicator::erroredEnabledLayers(const MapLayerSwitches& on, const MapLayerHealth& health)
{
    QStringList labels;
    const auto check = [&labels](bool enabled, bool failed, const QString& label) {
        if (enabled && failed) {
            labels << label;
        }
    };
    check(on.showTfrs, health.tfrError, QStringLiteral("TFRs"));
    check(on.showSigmets, health.sigmetError, QStringLiteral("SIGMETs"));
    check(on.showPireps, health.pirepError, QStringLiteral("PIREPs"));
    check(on.showMetars, health.metarError, QStringLiteral("METARs"));
    check(on.showFuelPrices, health.fuelPricesError, QStringLiteral("Fuel Prices"));
    check(on.showWeatherRadar, health.erroredOverlays.contains(QStringLiteral("weather_radar")), QStringLiteral("Weather Radar"));
    check(health.forecastRadarOn, health.erroredOverlays.contains(QStringLiteral("forecast_radar")), QStringLiteral("Forecast Radar"));
    check(health.convectiveOn, health.convectiveError, QStringLiteral("Convective"));
    for (const auto& [id, name] : health.enabledOverlays) {
        check(true, health.erroredOverlays.contains(id), name);
    }
    check(health.windOn, health.erroredOverlays.contains(QStringLiteral("wind")), QStringLiteral("Wind"));
    return labels;
}

QStringList MapLayerErrorIndicator::coverageWarnedLayers(const MapLayerHealth& health)
{
    QStringList labels;
    if (!health.outsideConus) {
        return labels;
    }
    for (const auto& overlay : health.enabledOverlays) {
        labels << overlay.second;
    }
    if (health.windOn) {
        labels << QStringLiteral("Wind (Animated)");
    }
    return labels;
}

std::optional<QString> MapLayerErrorIndicator::chipText(const QStringList& failed, const QStringList& coverageWarned)
{
    if (failed.isEmpty()) {
        return coverageWarned.isEmpty() ? std::nullopt : std::optional<QString>(QStringLiteral("outside CONUS coverage"));
    }
    if (failed.size() == 1) {
        return failed.front() + QStringLiteral(" failed");
    }
    return QString::number(failed.size()) + QStringLiteral(" layers failed");
}

void MapLayerErrorIndicator::setLists(const QStringList& failed, const QStringList& coverageWarned)
{
    const std::optional<QString> text = chipText(failed, coverageWarned);
    m_text = text.value_or(QString());
    setVisible(text.has_value());
    updateGeometry();
    adjustSize();
    update();
}

QSize MapLayerErrorIndicator::sizeHint() const
{
    return {static_cast<int>(QFontMetricsF(errorChipFont()).horizontalAdvance(m_text)) + 14 + 6 + 24, 32};
}

void MapLayerErrorIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor amber = QColor::fromRgba(0xFFFBBF24);
    QColor background = QColor::fromRgba(0xFF0F172A);
    background.setAlphaF(0.9);
    QColor border = amber;
    border.setAlphaF(0.7);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(border, 1));
    painter.setBrush(background);
    painter.drawRoundedRect(box, 16, 16);
    painter.setPen(amber);
    painter.setFont(MaterialIcons::font(14));
    painter.drawText(QRectF(12, 0, 14, height()), Qt::AlignCenter, MaterialIcons::glyph(QStringLiteral("warning")));
    painter.setFont(errorChipFont());
    painter.drawText(QRectF(12 + 14 + 6, 0, width() - 44, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

void MapLayerErrorIndicator::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Q_EMIT tapped();
    }
}

} // namespace qm
