#pragma once

#include <QString>

#include <optional>

namespace qm {

// Where a NOTAM comes from. Used as NotamClassification::fdc and switched on like an enum.
class NotamClassification {
public:
    enum Value : int { domestic, fdc, military, international, localMilitary, unknown };

    constexpr NotamClassification() = default;
    constexpr NotamClassification(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    // "DOMESTIC", "FDC", "MILITARY", "INTERNATIONAL", "LOCAL_MILITARY", "UNKNOWN".
    QString code() const;
    // Upper-cased and compared whole with the codes (no trimming); no match, and no text, is
    // unknown.
    static NotamClassification fromString(const std::optional<QString>& text);

private:
    Value m_value = unknown;
};

} // namespace qm
