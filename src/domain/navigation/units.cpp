/*
 * Translates the display choices to stored texts and labels, and stored texts back to choices,
 * through one constant table per enum. The jsonText and label functions search a table by member,
 * the FromString functions by stored text. Both directions read the same rows, so a stored text
 * that was written by jsonText parses back to the member it came from.
 */
#include "domain/navigation/units.h"

#include <array>
#include <utility>

namespace qm {
namespace {

// Each row holds a member, then its stored text and its label. N must equal the number of rows
// written: a larger N would pad the table with rows whose texts are null pointers.
template <typename E, std::size_t N>
using Table = std::array<std::pair<E, std::pair<const char*, const char*>>, N>;

// Row order matters only for the first row, which parse returns for unknown text; moving another
// row to the top changes the default.
constexpr Table<MapStyle, 3> kMapStyles{{
    {MapStyle::vfr, {"vfr", "VFR Sectional"}},
    {MapStyle::ifr, {"ifr", "IFR Low"}},
    {MapStyle::satellite, {"satellite", "Satellite"}},
}};
// The stored "sm" is not the text shown behind a value: UnitFormatter writes "mi" for statute
// miles.
constexpr Table<DistanceUnits, 3> kDistanceUnits{{
    {DistanceUnits::nm, {"nm", "Nautical Miles"}},
    {DistanceUnits::sm, {"sm", "Statute Miles"}},
    {DistanceUnits::km, {"km", "Kilometers"}},
}};
constexpr Table<AltitudeUnits, 2> kAltitudeUnits{{
    {AltitudeUnits::ft, {"ft", "Feet"}},
    {AltitudeUnits::m, {"m", "Meters"}},
}};
constexpr Table<SpeedUnits, 3> kSpeedUnits{{
    {SpeedUnits::kts, {"kts", "Knots"}},
    {SpeedUnits::mph, {"mph", "MPH"}},
    {SpeedUnits::kmh, {"kmh", "KM/H"}},
}};
constexpr Table<TemperatureUnits, 2> kTemperatureUnits{{
    {TemperatureUnits::c, {"c", "Celsius"}},
    {TemperatureUnits::f, {"f", "Fahrenheit"}},
}};
constexpr Table<TimeDisplay, 2> kTimeDisplays{{
    {TimeDisplay::zulu, {"zulu", "Zulu (UTC)"}},
    {TimeDisplay::local, {"local", "Local"}},
}};

template <typename E, std::size_t N>
QString textOf(const Table<E, N>& table, E value, bool wantLabel)
{
    for (const auto& [member, texts] : table) {
        if (member == value) {
            // The bytes are read as Latin-1, so a text with characters outside it would come out
            // garbled.
            return QString::fromLatin1(wantLabel ? texts.second : texts.first);
        }
    }
    // A value without a row, such as a new member not yet added to the table, gives a null string.
    return {};
}

// The first member is each enum's default.
template <typename E, std::size_t N>
E parse(const Table<E, N>& table, const QString& text)
{
    // Only the input is lower-cased, so a stored text in a table must be all lower case or it
    // could never match. "KMH" becomes "kmh" and gives SpeedUnits::kmh.
    const QString lower = text.toLower();
    for (const auto& [member, texts] : table) {
        if (lower == QLatin1String(texts.first)) {
            return member;
        }
    }
    return table.front().first;
}

} // namespace

QString jsonText(MapStyle v) { return textOf(kMapStyles, v, false); }
QString jsonText(DistanceUnits v) { return textOf(kDistanceUnits, v, false); }
QString jsonText(AltitudeUnits v) { return textOf(kAltitudeUnits, v, false); }
QString jsonText(SpeedUnits v) { return textOf(kSpeedUnits, v, false); }
QString jsonText(TemperatureUnits v) { return textOf(kTemperatureUnits, v, false); }
QString jsonText(TimeDisplay v) { return textOf(kTimeDisplays, v, false); }

// Labels are for display and do not all parse back: "KM/H" lower-cases to "km/h", which is not the
// stored "kmh", and so would give knots.
QString label(MapStyle v) { return textOf(kMapStyles, v, true); }
QString label(DistanceUnits v) { return textOf(kDistanceUnits, v, true); }
QString label(AltitudeUnits v) { return textOf(kAltitudeUnits, v, true); }
QString label(SpeedUnits v) { return textOf(kSpeedUnits, v, true); }
QString label(TemperatureUnits v) { return textOf(kTemperatureUnits, v, true); }
QString label(TimeDisplay v) { return textOf(kTimeDisplays, v, true); }

MapStyle mapStyleFromString(const QString& t) { return parse(kMapStyles, t); }
DistanceUnits distanceUnitsFromString(const QString& t) { return parse(kDistanceUnits, t); }
AltitudeUnits altitudeUnitsFromString(const QString& t) { return parse(kAltitudeUnits, t); }
SpeedUnits speedUnitsFromString(const QString& t) { return parse(kSpeedUnits, t); }
TemperatureUnits temperatureUnitsFromString(const QString& t) { return parse(kTemperatureUnits, t); }
TimeDisplay timeDisplayFromString(const QString& t) { return parse(kTimeDisplays, t); }

} // namespace qm
