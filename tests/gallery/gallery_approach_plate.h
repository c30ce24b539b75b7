#pragma once

#include "core/utils/lat_lng.h"
#include "domain/plates/plate_georef.h"

#include <QPointF>
#include <QString>

#include <vector>

namespace qm::gallery {

// A fix of the drawn approach: where it is on the earth and what the plate prints beside it.
struct ApproachPlateFix {
    QString name;
    LatLng location;
    QString altitudeText;
};

// A one-page instrument approach plate drawn the way a published one is laid out (briefing strip,
// plan view to scale, profile view, minimums) with the georeference of its plan view, so a plate
// laid on the map lies on the approach it shows.
struct ApproachPlate {
    PlateGeoref georef;
    // The page point (PDF points, y up) of a position in the plan view.
    QPointF pagePoint(LatLng at) const;
};

// Writes the plate PDF to path for the fixes in flying order (the last is the runway threshold)
// and the missed-approach holding fix. Returns its georeference.
ApproachPlate writeApproachPlatePdf(const QString& path, const std::vector<ApproachPlateFix>& fixes, const ApproachPlateFix& missedHold,
                                    double finalCourseDeg);

} // namespace qm::gallery
