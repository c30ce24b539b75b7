#pragma once

#include "domain/weather/winds_aloft_forecast.h"
#include "presentation/weather/weather_display_units.h"

#include <QColor>
#include <QFrame>

namespace qm {

// One station's winds-aloft forecast as a table, lowest level first: altitude, wind text,
// temperature coloured by band and a wind barb. Read-only, no tap action.
class WindsAloftCard : public QFrame {
    Q_OBJECT
public:
    WindsAloftCard(WindsAloftForecast forecast, WeatherDisplayUnits units, QWidget* parent = nullptr);

    // "9000ft", or metres "914m".
    static QString altitudeText(int altitudeFt, AltitudeUnits units);
    static QColor temperatureColor(std::optional<int> celsius);

private:
    WindsAloftForecast m_forecast;
};

} // namespace qm
