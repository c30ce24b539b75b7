#pragma once

#include "core/utils/lat_lng.h"
#include "domain/weather/metar.h"

#include <QString>

namespace qm::gallery {

// A METAR read from its raw report, so every figure a picture shows is the report's own: the
// receiver's METAR reader takes the time, wind, visibility, weather, clouds and altimeter, and the
// temperature group ("M01/M03") is read here. `nowMs` places the report's day and time in a month.
// The station's position is not in the report and is given.
Metar galleryMetarFromRaw(const QString& raw, LatLng at, qint64 nowMs);

} // namespace qm::gallery
