/*
 * Picks one colour and icon for a report by testing its conditions from most to least significant
 * and returning at the first hit. Turbulence and icing take their colour from PirepColors, the
 * others from fixed values here. Moving a test changes how reports with several conditions look.
 */
#include "presentation/weather/pirep_display.h"

#include "presentation/weather/pirep_colors.h"

#include <initializer_list>

namespace qm {
namespace {

// Whether any phenomenon, its leading "+", "-" or else "VC" removed, contains one of the codes
// (case as received).
bool pirepWeatherMatches(const QStringList& phenomena, std::initializer_list<const char*> codes)
{
    for (const QString& phenomenon : phenomena) {
        QString bare = phenomenon;
        // Only one prefix is removed: "+TSRA" becomes "TSRA" and "VCTS" becomes "TS". The codes
        // may then stand anywhere in the rest.
        if (bare.startsWith(QLatin1Char('+')) || bare.startsWith(QLatin1Char('-'))) {
            bare.remove(0, 1);
        } else if (bare.startsWith(QLatin1String("VC"))) {
            bare.remove(0, 2);
        }
        for (const char* code : codes) {
            if (bare.contains(QLatin1String(code))) {
                return true;
            }
        }
    }
    return false;
}

PirepDisplay pirepChoice(QRgb color, const char* icon) { return {QColor::fromRgba(color), QString::fromLatin1(icon)}; }

} // namespace

PirepDisplay resolvePirepDisplay(const Pirep& pirep)
{
    if (pirep.hasTurbulence()) {
        return {PirepColors::forTurbulence(pirep.turbulenceIntensity), QStringLiteral("air")};
    }
    if (pirep.hasIcing()) {
        return {PirepColors::forIcing(pirep.icingIntensity), QStringLiteral("ac_unit")};
    }
    // Exactly 3 miles does not count as low and falls through to the weather.
    if (pirep.flightVisibilityMi && *pirep.flightVisibilityMi < 3.0) {
        return pirepChoice(0xFFF59E0B, "visibility_off");
    }
    if (!pirep.weatherPhenomena.isEmpty()) {
        const QStringList& wx = pirep.weatherPhenomena;
        // The whole list is searched for each group in turn, so a thunderstorm wins even if listed
        // after rain.
        if (pirepWeatherMatches(wx, {"TS"})) {
            return pirepChoice(0xFFEF4444, "thunderstorm");
        }
        // Frozen codes must come before the liquid ones, because "FZRA" also contains "RA".
        if (pirepWeatherMatches(wx, {"SN", "FZRA", "FZDZ", "GR", "GS", "PL", "IC"})) {
            return pirepChoice(0xFF60A5FA, "cloudy_snowing");
        }
        if (pirepWeatherMatches(wx, {"RA", "DZ"})) {
            return pirepChoice(0xFF4FC3F7, "water_drop");
        }
        if (pirepWeatherMatches(wx, {"FG", "BR", "HZ", "FU"})) {
            return pirepChoice(0xFF78909C, "cloud");
        }
        // Weather that matches no group still ends here and does not fall through to the ceiling.
        return pirepChoice(0xFF5C6BC0, "water_drop");
    }
    if (pirep.ceilingFt) {
        const int ceiling = *pirep.ceilingFt;
        if (ceiling < 500) {
            return pirepChoice(0xFFD946EF, "cloud");
        }
        if (ceiling < 1000) {
            return pirepChoice(0xFFEF4444, "cloud");
        }
        // A ceiling of 1000 to 2999 ft is blue; from 3000 ft it is green.
        return pirepChoice(ceiling < 3000 ? 0xFF3B82F6 : 0xFF22C55E, "cloud");
    }
    if (pirep.skyCover) {
        return pirepChoice(0xFF94A3B8, "cloud");
    }
    // Urgency affects the colour only here, when no other condition was found.
    return pirepChoice(pirep.isUrgent() ? 0xFFEF4444 : 0xFF94A3B8, "flight");
}

} // namespace qm
