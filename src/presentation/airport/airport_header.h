#pragma once

#include "domain/aviation/airport.h"
#include "domain/weather/metar.h"
#include "presentation/weather/weather_display_units.h"
#include "presentation/weather/weather_state.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

namespace qm {

// The band above the airport's tabs: the airport's METAR as a weather row (flight category,
// weather icon, temperature, wind, visibility, altimeter, refresh), or "Loading weather..." while
// the weather holder loads; then elevation, variation and ceiling in one grey line.
class AirportHeader : public QWidget {
    Q_OBJECT
public:
    AirportHeader(const Airport& airport, const QString& displayId, const WeatherState& weather, WeatherDisplayUnits units,
                  std::function<void()> onRefresh, QWidget* parent = nullptr);

    // 27-32 as inches; otherwise 900-1100 as hectopascals; two decimals and the inch mark; "--".
    static QString formatAltimeter(std::optional<double> value);
    // "--", "10+ SM" from 10, else whole miles (halves away from zero) and " SM".
    static QString visibilityText(std::optional<double> miles);
    struct Icon {
        QString name;
        QColor color;
    };
    static Icon weatherIcon(const Metar& metar);
};

} // namespace qm
