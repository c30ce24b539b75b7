/*
 * Defines the display choices as enums and attaches to each, through an EnumNames specialization,
 * its type name, stored texts and labels. The parsers share one template, which lower-cases the
 * text, looks it up among the stored names and falls back to the first member. The order of an
 * enum's members therefore decides its default.
 */
#pragma once

#include "domain/common/enum_names.h"

#include <QString>

namespace qm {

// The pilot's display choices. Each has a stored text (what the preferences carry) and a label;
// the parsers never fail: unknown text gives the default member, the first.

enum class MapStyle { vfr, ifr, satellite };
// Putting another member first would change what unknown text parses to, here nautical miles.
enum class DistanceUnits { nm, sm, km };
enum class AltitudeUnits { ft, m };
enum class SpeedUnits { kts, mph, kmh };
enum class TemperatureUnits { c, f };
enum class TimeDisplay { zulu, local };

// Members and labels run in the order of the enum, the same index standing for the same member. A
// new member needs an entry in both arrays and a larger array size.
template <>
struct EnumNames<MapStyle> {
    static constexpr std::string_view type = "MapStyle";
    static constexpr std::array<std::string_view, 3> members = {"vfr", "ifr", "satellite"};
    static constexpr std::array<std::string_view, 3> labels = {"VFR Sectional", "IFR Low", "Satellite"};
};

// The stored names are short and lower case, since parsing compares them with lower-cased text; a
// capital here would make the member unreachable from text.
template <>
struct EnumNames<DistanceUnits> {
    static constexpr std::string_view type = "DistanceUnits";
    static constexpr std::array<std::string_view, 3> members = {"nm", "sm", "km"};
    static constexpr std::array<std::string_view, 3> labels = {"Nautical Miles", "Statute Miles", "Kilometers"};
};

template <>
struct EnumNames<AltitudeUnits> {
    static constexpr std::string_view type = "AltitudeUnits";
    static constexpr std::array<std::string_view, 2> members = {"ft", "m"};
    static constexpr std::array<std::string_view, 2> labels = {"Feet", "Meters"};
};

// The stored "kmh" has no slash while the label does, so the label's text is not a valid stored
// text.
template <>
struct EnumNames<SpeedUnits> {
    static constexpr std::string_view type = "SpeedUnits";
    static constexpr std::array<std::string_view, 3> members = {"kts", "mph", "kmh"};
    static constexpr std::array<std::string_view, 3> labels = {"Knots", "MPH", "KM/H"};
};

template <>
struct EnumNames<TemperatureUnits> {
    static constexpr std::string_view type = "TemperatureUnits";
    static constexpr std::array<std::string_view, 2> members = {"c", "f"};
    static constexpr std::array<std::string_view, 2> labels = {"Celsius", "Fahrenheit"};
};

template <>
struct EnumNames<TimeDisplay> {
    static constexpr std::string_view type = "TimeDisplay";
    static constexpr std::array<std::string_view, 2> members = {"zulu", "local"};
    static constexpr std::array<std::string_view, 2> labels = {"Zulu (UTC)", "Local"};
};

// The member whose stored text equals the lower-cased text; the first member when none does.
template <typename E>
E unitsFromString(const QString& text)
{
    // "MPH" is looked up as "mph" and gives SpeedUnits::mph; "knots" matches no stored name and
    // gives the first member, kts.
    return enumFromStored<E>(text.toLower()).value_or(enumValues<E>().front());
}

// The member type cannot be deduced from a QString argument, so each wrapper names its enum
// explicitly.
inline MapStyle mapStyleFromString(const QString& text) { return unitsFromString<MapStyle>(text); }
inline DistanceUnits distanceUnitsFromString(const QString& text) { return unitsFromString<DistanceUnits>(text); }
inline AltitudeUnits altitudeUnitsFromString(const QString& text) { return unitsFromString<AltitudeUnits>(text); }
inline SpeedUnits speedUnitsFromString(const QString& text) { return unitsFromString<SpeedUnits>(text); }
inline TemperatureUnits temperatureUnitsFromString(const QString& text) { return unitsFromString<TemperatureUnits>(text); }
inline TimeDisplay timeDisplayFromString(const QString& text) { return unitsFromString<TimeDisplay>(text); }

} // namespace qm
