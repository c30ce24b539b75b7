#pragma once

#include "domain/common/enum_names.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace qm {

class Row;

enum class ProcedureType { sid, star, approach };

template <>
struct EnumNames<ProcedureType> {
    static constexpr std::string_view type = "ProcedureType";
    static constexpr std::array<std::string_view, 3> members = {"sid", "star", "approach"};
    static constexpr std::array<std::string_view, 3> stored = {"SID", "STAR", "APPROACH"};
    static constexpr std::array<std::string_view, 3> labels = {
        "Standard Instrument Departure", "Standard Terminal Arrival Route", "Instrument Approach"};
};

// The type whose code equals the upper-cased text; approach for anything else.
ProcedureType procedureTypeFromString(const std::optional<QString>& text);

// One row of `procedures`: a procedure's common segment or one of its transitions.
struct Procedure {
    qint64 id = 0;
    QString airportId;
    QString procedureId;
    ProcedureType type = ProcedureType::approach;
    std::optional<QString> transitionId;
    std::optional<QString> runway;
    std::optional<QString> routeType;

    // Loosely typed columns: texts are taken in their text form, the id through the lenient
    // integer converter (0 when it has none).
    static Procedure fromMap(const Row& row);
    // "transitionId", "runway" and "routeType" only when present.
    QJsonObject toJson() const;

    // Approaches in words ("ILS RWY 28R", "RNAV (GPS) RWY 16 (CEDES)"); departures and arrivals
    // as procedure and transition ("PORTE3.SFO").
    QString displayName() const;

    bool operator==(const Procedure&) const = default;
};

} // namespace qm
