#include "presentation/plates/plate_own_ship_layer.h"

#include "core/log/app_logger.h"
#include "presentation/location/location_state.h"
#include "presentation/map/ownship_symbol.h"
#include "presentation/plates/off_screen_indicator.h"
#include "presentation/plates/plate_overlay_coordinator.h"
#include "presentation/plates/plate_own_ship_marker.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

const QString kOwnShipLayerLog = QStringLiteral("PlateViewer");

QString ownShipPointText(const QPointF& p)
{
    return QStringLiteral("Offset(%1, %2)").arg(p.x(), 0, 'f', 1).arg(p.y(), 0, 'f', 1);
}

QString ownShipYesNo(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

constexpr double kOwnShipDegrees = 180.0 / M_PI;

} // namespace

std::optional<double> PlateOwnShipLayer::screenRotation(const PlateOverlayCoordinator& coordinator, double lat, double lon, double heading)
{
    // A point a little way along the heading, both carried to the screen: the angle between them
    // holds the plate's own turn against north and any stretch of its georeference.
    constexpr double kStepDegrees = 0.01;
    const double radians = heading / kOwnShipDegrees;
    const double cosLat = std::max(1e-6, std::cos(lat / kOwnShipDegrees));
    const std::optional<QPointF> here = coordinator.latLonToScreen(lat, lon);
    const std::optional<QPointF> ahead =
        coordinator.latLonToScreen(lat + kStepDegrees * std::cos(radians), lon + kStepDegrees * std::sin(radians) / cosLat);
    if (!here || !ahead) {
        return std::nullopt;
    }
    const QPointF d = *ahead - *here;
    if (!std::isfinite(d.x()) || !std::isfinite(d.y()) || (d.x() == 0.0 && d.y() == 0.0)) {
        return std::nullopt;
    }
    const double rotation = std::atan2(d.x(), -d.y()) * kOwnShipDegrees;
    return rotation < 0.0 ? rotation + 360.0 : rotation;
}

void PlateOwnShipLayer::place(const LocationState& location, const PlateOverlayCoordinator& coordinator, QSizeF viewSize, bool logLines)
{
    const double lat = location.position->latitude;
    const double lon = location.position->longitude;
    const PlateGeoref& georef = coordinator.georef();
    const std::optional<QPointF> pdfPos = georef.latLonToPdf(lat, lon);
    const bool onPlate = coordinator.isPositionOnPlate(lat, lon);
    if (logLines) {
        AppLogger::debug(kOwnShipLayerLog, QStringLiteral("GPS lat=%1, lon=%2").arg(lat).arg(lon));
        AppLogger::debug(kOwnShipLayerLog, QStringLiteral("pdfPos=%1 (bounds: %2x%3)")
                                              .arg(pdfPos ? ownShipPointText(*pdfPos) : QStringLiteral("null"))
                                              .arg(georef.pdfWidthPts)
                                              .arg(georef.pdfHeightPts));
        AppLogger::debug(kOwnShipLayerLog, QStringLiteral("isOnPlate=%1").arg(ownShipYesNo(onPlate)));
    }
    if (!onPlate) {
        if (logLines) {
            AppLogger::debug(kOwnShipLayerLog, QStringLiteral("Position NOT on plate, showing off-screen indicator"));
        }
        showIndicator(coordinator.directionFromScreenCenter(lat, lon), viewSize);
        return;
    }
    const std::optional<QPointF> screen = coordinator.latLonToScreen(lat, lon);
    if (logLines) {
        AppLogger::debug(kOwnShipLayerLog, QStringLiteral("screenPos=%1, viewportSize=Size(%2, %3)")
                                              .arg(screen ? ownShipPointText(*screen) : QStringLiteral("null"))
                                              .arg(viewSize.width())
                                              .arg(viewSize.height()));
    }
    if (!screen) {
        if (logLines) {
            AppLogger::debug(kOwnShipLayerLog, QStringLiteral("screenPos is null"));
        }
        hide();
        return;
    }
    const bool visible = coordinator.isPositionVisible(lat, lon);
    if (logLines) {
        AppLogger::debug(kOwnShipLayerLog, QStringLiteral("isVisible=%1").arg(ownShipYesNo(visible)));
    }
    if (!visible) {
        if (logLines) {
            AppLogger::debug(kOwnShipLayerLog, QStringLiteral("Position not visible, showing off-screen indicator"));
        }
        showIndicator(coordinator.directionFromScreenCenter(lat, lon), viewSize);
        return;
    }
    // Without a usable heading the aircraft shows as standing still rather than pointing anywhere.
    const std::optional<double> rotation =
        location.heading ? screenRotation(coordinator, lat, lon, *location.heading) : std::nullopt;
    const bool moving = OwnshipSymbol::isMoving(location) && rotation.has_value();
    if (!m_marker) {
        m_marker = new PlateOwnShipMarker(m_plateArea);
        m_marker->setObjectName(QStringLiteral("plate_viewer_ownship"));
    }
    m_marker->setSymbol(moving, rotation.value_or(0.0));
    m_marker->move(int(std::lround(screen->x() - PlateOwnShipMarker::kSize / 2.0)),
                   int(std::lround(screen->y() - PlateOwnShipMarker::kSize / 2.0)));
    m_marker->show();
    m_marker->raise();
    if (m_indicator) {
        m_indicator->hide();
    }
}

void PlateOwnShipLayer::showIndicator(std::optional<double> angle, QSizeF viewSize)
{
    if (m_marker) {
        m_marker->hide();
    }
    const std::optional<QPointF> corner = angle ? OffScreenIndicator::placement(*angle, viewSize) : std::nullopt;
    if (!corner) {
        if (m_indicator) {
            m_indicator->hide();
        }
        return;
    }
    if (!m_indicator) {
        m_indicator = new OffScreenIndicator(*angle, m_plateArea);
    }
    m_indicator->setAngle(*angle);
    m_indicator->move(corner->toPoint());
    m_indicator->show();
    m_indicator->raise();
}

void PlateOwnShipLayer::hide()
{
    if (m_marker) {
        m_marker->hide();
    }
    if (m_indicator) {
        m_indicator->hide();
    }
}

std::optional<QPointF> PlateOwnShipLayer::markerCentre() const
{
    if (!m_marker || m_marker->isHidden()) {
        return std::nullopt;
    }
    return QPointF(m_marker->x() + PlateOwnShipMarker::kSize / 2.0, m_marker->y() + PlateOwnShipMarker::kSize / 2.0);
}

bool PlateOwnShipLayer::isIndicatorShown() const { return m_indicator && !m_indicator->isHidden(); }

} // namespace qm
