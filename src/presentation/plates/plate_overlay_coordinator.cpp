#include "presentation/plates/plate_overlay_coordinator.h"


#include <cmath>

namespace qm {

QSizeF PlateOverlayCoordinator::pageSize() const
{
    if (m_documentPageSize) {
        return *m_documentPageSize;
    }
    return {m_georef.pdfWidthPts, m_georef.pdfHeightPts};
}

QPointF PlateOverlayCoordinator::pdfToScreen(double x, double y) const
{
    const QSizeF page = pageSize();
    const double u = x / page.width() * m_viewSize.width();
    const double v = (1.0 - y / page.height()) * m_viewSize.height();
    // (u, v, 0, 1) times the matrix, in doubles: translation applies, no perspective division.
    const QMatrix4x4& m = m_matrix;
    const double sx = double(m(0, 0)) * u + double(m(0, 1)) * v + double(m(0, 3));
    const double sy = double(m(1, 0)) * u + double(m(1, 1)) * v + double(m(1, 3));
    return {sx, sy};
}

std::optional<QPointF> PlateOverlayCoordinator::latLonToScreen(double latitude, double longitude) const
{
    const std::optional<QPointF> page = m_georef.latLonToPdf(latitude, longitude);
    if (!page) {
        return std::nullopt;
    }
    return pdfToScreen(page->x(), page->y());
}

bool PlateOverlayCoordinator::isPositionVisible(double latitude, double longitude) const
{
    const std::optional<QPointF> screen = latLonToScreen(latitude, longitude);
    if (!screen) {
        return false;
    }
    return screen->x() >= 0 && screen->x() <= m_viewSize.width() && screen->y() >= 0 && screen->y() <= m_viewSize.height();
}

std::optional<double> PlateOverlayCoordinator::directionFromScreenCenter(double latitude, double longitude) const
{
    const std::optional<QPointF> screen = latLonToScreen(latitude, longitude);
    if (!screen) {
        return std::nullopt;
    }
    return std::atan2(screen->y() - m_viewSize.height() / 2.0, screen->x() - m_viewSize.width() / 2.0);
}

} // namespace qm
