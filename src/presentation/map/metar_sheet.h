#pragma once

#include "core/utils/clock.h"
#include "domain/preferences/user_preferences.h"
#include "domain/weather/metar.h"

#include <QWidget>

#include <optional>

namespace qm {

// The METAR of one station as the map shows it on a tap: the calculated flight category, the
// age (amber once stale), wind, visibility, temperature and dew point, altimeter, clouds,
// weather and the raw report.
class MetarSheet : public QWidget {
    Q_OBJECT
public:
    MetarSheet(const Metar& metar, TemperatureUnits units, const Clock& clock, QWidget* parent = nullptr);

    // Two decimals and " inHg"; 900..1100 is read as hectopascals; none gives "----".
    static QString formatAltimeter(std::optional<double> altimeter);
    // "12° / 8°" in the pilot's unit, "--" for a missing value.
    static QString temperatureText(std::optional<double> tempC, std::optional<double> dewpointC, TemperatureUnits units);

    // The header's close button; a dialog has its own, a bottom sheet needs this one.
    void setCloseVisible(bool visible);

Q_SIGNALS:
    void closeRequested();

private:
    QWidget* m_close = nullptr;
};

} // namespace qm
