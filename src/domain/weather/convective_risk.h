#pragma once

#include <QString>

#include <array>
#include <optional>

namespace qm {

// Convective outlook risk levels in severity order, lowest first. Used as ConvectiveRisk::slight,
// compared with < and >, and switched on like an enum.
class ConvectiveRisk {
public:
    enum Value : int { none, tstm, marginal, slight, enhanced, moderate, high };

    constexpr ConvectiveRisk() = default;
    constexpr ConvectiveRisk(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // "NONE", "TSTM", "MRGL", "SLGT", "ENH", "MDT", "HIGH": what JSON holds and the legend prints.
    QString code() const;
    // "None", "General Thunderstorms", "Marginal Risk", ...
    QString label() const;
    // Upper-cased, then the codes and the long names ("SLIGHT", "GENTSTMS", ...); anything else,
    // and no text, is none.
    static ConvectiveRisk fromString(const std::optional<QString>& text);

    static constexpr std::array<Value, 7> values() { return {none, tstm, marginal, slight, enhanced, moderate, high}; }

private:
    Value m_value = none;
};

} // namespace qm
