#pragma once

#include "domain/navigation/wind_calculations.h"
#include "presentation/airport/airport_state.h"
#include "presentation/weather/weather_display_units.h"
#include "presentation/weather/weather_state.h"

#include <QWidget>

namespace qm {

// The Info tab: the airport's facts, its runways with the end the current wind favours (from the
// airport's METAR), contact numbers, and a notice when the database holds little about it.
class AirportInfoTab : public QWidget {
    Q_OBJECT
public:
    AirportInfoTab(const Airport& airport, const AirportState& state, const WeatherState& weather, WeatherDisplayUnits units,
                   QWidget* parent = nullptr);

    // "HW 9kt XW 5kt R": headwind or tailwind, crosswind and its side (L for exactly 0).
    static QString windComponentText(const RunwayRecommendation& recommendation);
    // The METAR the runways card reads: under the id, then under the ICAO id (both upper-cased).
    // "City, ST", or whichever of the two the airport has; empty with neither.
    static QString locationText(const Airport& airport);
    static const Metar* metarFor(const Airport& airport, const WeatherState& weather);
    // "TW 5kt" for a tailwind stronger than 5 kt on the runway's base heading, else empty.
    static QString tailwindNote(double headwind);

private:
    QWidget* buildRunwaysCard(const QList<Runway>& runways, const Metar* metar);
};

} // namespace qm
