#include "presentation/plates/plate_overlay_service.h"

namespace qm {

void PlateOverlayService::setPendingOverlay(const Plate& plate, const PlateGeoref& georef)
{
    m_plate = plate;
    m_georef = georef;
    Q_EMIT changed();
}

PlateOverlayService::Pending PlateOverlayService::consumePending()
{
    Pending pending{std::move(m_plate), std::move(m_georef)};
    m_plate.reset();
    m_georef.reset();
    return pending;
}

void PlateOverlayService::clearPending()
{
    m_plate.reset();
    m_georef.reset();
}

} // namespace qm
