#pragma once

#include <QString>

#include <optional>

namespace qm {

// What a NOTAM is about. Used as NotamFeature::rwy and switched on like an enum.
class NotamFeature {
public:
    enum Value : int { rwy, twy, apron, ad, obst, nav, com, svc, airspace, unknown };

    constexpr NotamFeature() = default;
    constexpr NotamFeature(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // "RWY", "TWY", "APRON", "AD", "OBST", "NAV", "COM", "SVC", "AIRSPACE", "UNKNOWN".
    QString code() const;
    // "Runway", "Taxiway", "Apron/Ramp", ..., "Other".
    QString label() const;
    // Upper-cased and compared whole with the codes (no trimming); no match, and no text, is
    // unknown.
    static NotamFeature fromString(const std::optional<QString>& text);

private:
    Value m_value = unknown;
};

} // namespace qm
