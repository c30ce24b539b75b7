#pragma once

#include <QString>

#include <optional>

namespace qm {

// Turns an approach procedure identifier (a type letter, then the runway: "I28R") into words.
class ApproachTypeDecoder {
public:
    // "I28R" gives "ILS RWY 28R"; a one-letter id gives the type alone; "" gives "".
    static QString decode(const QString& procedureId);
    // The approach type of the first letter ("R10" gives "RNAV (GPS)"); a letter without a
    // known type stands for itself, upper-cased.
    static QString typeOnly(const QString& procedureId);
    // The id without its type letter; nullopt for ids of one character or none.
    static std::optional<QString> runwayFromProcedureId(const QString& procedureId);
    // Whether the first letter (upper-cased) is an approach type letter. The letters A, C, E, K
    // and O name no approach type.
    static bool isApproachTypeLetter(QChar letter);
    // An approach type letter followed by a digit ("I16", "i1"); "IAF" and "K1" are not.
    static bool looksLikeApproachId(const QString& id);
};

} // namespace qm
