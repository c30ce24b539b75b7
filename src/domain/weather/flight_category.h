#pragma once

#include <QString>

#include <array>
#include <optional>

namespace qm {

// The four-step flight category scale. The declaration order is significant: later is worse.
// Used as FlightCategory::ifr, compared with < and >, and switched on like an enum.
class FlightCategory {
public:
    enum Value : int { vfr, mvfr, ifr, lifr };

    constexpr FlightCategory() = default;
    constexpr FlightCategory(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // "VFR", "MVFR", "IFR" or "LIFR": what JSON holds and what screens print.
    QString code() const;
    // Upper-cased, then matched against the codes; any other text reads as vfr.
    static FlightCategory fromString(const QString& text);

    static constexpr std::array<Value, 4> values() { return {vfr, mvfr, ifr, lifr}; }

    // The later of the two in the scale.
    static constexpr FlightCategory worse(FlightCategory a, FlightCategory b) { return a.m_value >= b.m_value ? a : b; }

private:
    Value m_value = vfr;
};

// The category of a ceiling (feet) and a visibility (statute miles), each judged on its own and
// the worse one taken:
//   ceiling  < 500 LIFR, < 1000 IFR, <= 3000 MVFR, else VFR;
//   visibility < 1.0 LIFR, < 3.0 IFR, <= 5.0 MVFR, else VFR.
// A missing (or non-finite) value takes no part; with neither known the result is nullopt.
std::optional<FlightCategory> computeFlightCategory(std::optional<int> ceilingFt, std::optional<double> visibilityMi);

} // namespace qm
