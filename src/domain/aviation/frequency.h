#pragma once

#include "domain/common/enum_names.h"

#include <QString>

#include <optional>

namespace qm {

enum class FrequencyType {
    ctaf,
    unicom,
    ground,
    tower,
    clearance,
    approach,
    departure,
    atis,
    awos,
    asos,
    multicom,
    fss,
    center,
    emergency,
    pretaxi,
    other,
};

template <>
struct EnumNames<FrequencyType> {
    static constexpr std::string_view type = "FrequencyType";
    static constexpr std::array<std::string_view, 16> members = {
        "ctaf", "unicom", "ground", "tower", "clearance", "approach", "departure", "atis",
        "awos", "asos", "multicom", "fss", "center", "emergency", "pretaxi", "other"};
};

// One communication frequency of an airport, in MHz.
struct Frequency {
    QString id;
    QString airportId;
    FrequencyType type = FrequencyType::other;
    double frequency = 0.0;
    std::optional<QString> name;
    std::optional<QString> sectorization;

    // The database's free-form type text ("APP/DEP", "D-ATIS", "LCL/P") to a type; the first
    // keyword found decides, in a fixed order, so "APP/DEP" is an approach frequency.
    static FrequencyType parseType(const std::optional<QString>& text);

    // Exactly three decimals: "118.300".
    QString formattedFrequency() const;
    // The short label ("APP", "CTAF"); for other types the frequency's name, else "OTHER".
    QString typeAbbreviation() const;
    // "Frequency(TWR: 118.300)", for logs.
    QString toString() const;

    bool operator==(const Frequency&) const = default;
};

} // namespace qm
