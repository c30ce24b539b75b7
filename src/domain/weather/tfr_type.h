#pragma once

#include <QString>

#include <optional>

namespace qm {

// The kind of a temporary flight restriction. Used as TfrType::presidential and switched on like
// an enum.
class TfrType {
public:
    enum Value : int { disaster, nationalSecurity, presidential, spaceOperations, specialEvents, security, unknown };

    constexpr TfrType() = default;
    constexpr TfrType(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // "Disaster/Hazard", "National Security", ...: what JSON holds and screens print.
    QString label() const;
    // Lower-cased, then the first of these words it contains: "disaster" or "hazard", "national
    // security", "presidential", "space", "special" or "event", "security"; otherwise, and for no
    // text, unknown. Every label reads back as its own value.
    static TfrType fromString(const std::optional<QString>& text);

private:
    Value m_value = unknown;
};

} // namespace qm
