#pragma once

#include "core/utils/clock.h"
#include "domain/weather/metar.h"
#include "presentation/weather/weather_display_units.h"

#include <QColor>
#include <QFrame>

#include <functional>
#include <optional>

namespace qm {

// One METAR observation: station, computed flight category, weather icon, age; temperature,
// wind, visibility and altimeter; the ceiling with its layers; present-weather chips; and on
// request the raw report. Read-only; a click calls the tap action when one is given.
class MetarCard : public QFrame {
    Q_OBJECT
public:
    MetarCard(Metar metar, WeatherDisplayUnits units, const Clock& clock, std::function<void()> onTap, bool showRawText,
              QWidget* parent = nullptr);

    // "--", "10+ SM", whole miles " SM" from 1 SM, eighths below ("1/4 SM").
    static QString visibilityText(std::optional<double> miles);
    // Two decimals and the inch mark; 900-1100 outside 27-32 is taken as hectopascals.
    static QString altimeterText(std::optional<double> value);
    // Amber once the observation is more than 60 whole minutes old, else slate.
    static QColor ageColor(const Metar& metar, const Clock& clock);
    struct WeatherIcon {
        QString name;
        QColor color;
    };
    static WeatherIcon weatherIcon(const Metar& metar);

    const Metar& metar() const { return m_metar; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Metar m_metar;
    QColor m_frame;
    std::function<void()> m_onTap;
};

} // namespace qm
