#pragma once

#include "domain/weather/convective_risk.h"
#include "domain/weather/flight_category.h"

#include <QColor>

namespace qm {

// The flight category colour every view uses (opaque).
QColor flightCategoryColor(FlightCategory category);

// A convective outlook level's colour on the map and in the legends; fully transparent for none.
QColor convectiveRiskColor(ConvectiveRisk risk);

} // namespace qm
