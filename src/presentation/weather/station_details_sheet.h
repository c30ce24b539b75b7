#pragma once

#include "core/utils/clock.h"
#include "domain/weather/metar.h"
#include "presentation/weather/weather_display_units.h"
#include "presentation/weather/weather_state.h"

#include <QWidget>

namespace qm {

class AdaptiveSheet;

// A tapped station: its METAR with the raw report, its own TAF or the nearest one within 50 NM
// ("FORECAST (nearest: KXYZ)"), and the nearest winds-aloft forecast. Taken at the tap; later
// states of the holder do not change it.
class StationDetailsSheet : public QWidget {
    Q_OBJECT
public:
    struct Content {
        Metar metar;
        std::optional<Taf> taf;
        bool tafIsNearest = false;
        std::optional<WindsAloftForecast> winds;
    };
    // What the sheet shows for the METAR from the state.
    static Content contentFor(const Metar& metar, const WeatherState& state);

    // Without onClose there is no close button of its own (a dialog has one already).
    StationDetailsSheet(Content content, WeatherDisplayUnits units, const Clock& clock, std::function<void()> onClose,
                        QWidget* parent = nullptr);

    // Opens the sheet over the widget's page at the height its content asks for.
    static AdaptiveSheet* open(QWidget* context, const Metar& metar, const WeatherState& state, WeatherDisplayUnits units,
                               const Clock& clock);
};

} // namespace qm
