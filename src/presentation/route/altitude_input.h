#pragma once

#include "domain/aviation/waypoint.h"
#include "domain/navigation/units.h"
#include "domain/weather/winds_aloft_forecast.h"

#include <qcoro/qcorotask.h>

#include <QPushButton>

#include <functional>
#include <optional>
#include <vector>

namespace qm {

// The cruise-altitude chip of the route panel's header. A tap opens a picker of the hemispheric
// cruising altitudes for the route's mean magnetic course (VFR or IFR, the choice kept while the control
// lives), each with its head- or tailwind from the forecast, plus a custom entry and "Clear". It
// reports the choice in feet and never edits the route itself. A custom entry typed in metres
// (when the pilot's altitude unit is metres) is converted to feet before it is reported: the plan
// keeps feet everywhere.
class AltitudeInput : public QPushButton {
    Q_OBJECT
public:
    using Changed = std::function<void(std::optional<int> feet)>;

    explicit AltitudeInput(Changed onChanged, QWidget* parent = nullptr);

    void setValues(std::optional<int> cruiseAltitude, std::optional<WindsAloftForecast> forecast, std::vector<Waypoint> waypoints);
    // The magnetic variation along the route in degrees east (west negative), from the database's
    // airports and navaids; none while unknown. The hemispheric rule then takes the magnetic course.
    void setMagneticVariation(std::optional<double> eastDegrees) { m_variation = eastDegrees; }
    // The course the hemispheric rule takes: the magnetic course when the variation is known, else
    // the true one.
    std::optional<double> ruleCourse() const;
    std::optional<int> cruiseAltitude() const { return m_altitude; }
    bool isIfr() const { return m_ifr; }
    void setIfr(bool ifr) { m_ifr = ifr; }

    // Opens the picker (returns once it closed and its choice was applied).
    QCoro::Task<> showPicker();
    // Opens the custom-altitude dialog.
    QCoro::Task<> showCustomDialog();

    // "FL180" from 18,000 ft up; below it "5,500'" (thousands, comma, three digits, apostrophe).
    static QString formatAltitude(int feet);
    // The route's mean true course, legs weighted by their length; none for fewer than two
    // waypoints or legs pointing every way.
    static std::optional<double> averageCourse(const std::vector<Waypoint>& waypoints);
    // "Course 093°T — eastbound: odd altitudes"; "°M" for a magnetic course.
    static QString hemisphereHint(double course, bool magnetic = false);
    // Knots of headwind (positive) or tailwind (negative) at the altitude; none without a forecast,
    // a level or a wind direction.
    static std::optional<int> windComponent(const WindsAloftForecast* forecast, int altitudeFt, double course);
    // "12kt head", "8kt tail".
    static QString windComponentText(int component);
    // A custom entry in the shown unit, as feet; none unless a whole number whose feet lie in 1 to
    // 45,000.
    static std::optional<int> parseCustomAltitude(const QString& text, AltitudeUnits units);

private:
    void refresh();
    AltitudeUnits altitudeUnits() const;

    Changed m_onChanged;
    std::optional<int> m_altitude;
    std::optional<WindsAloftForecast> m_forecast;
    std::vector<Waypoint> m_waypoints;
    std::optional<double> m_variation;
    bool m_ifr = false;
};

} // namespace qm
