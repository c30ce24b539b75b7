#pragma once

#include "domain/aviation/airport.h"

#include <QJsonObject>

namespace qm {

class Row;
class RowCursor;

// An airport as read from a row of the `airports` table.
class AirportModel : public Airport {
public:
    AirportModel() = default;
    explicit AirportModel(Airport airport) : Airport(std::move(airport)) {}

    // A missing id or position, or a column of the wrong kind, fails the row with RowTypeError.
    static AirportModel fromMap(const Row& row);
    // The record fromMap gives for the row, or its error, read in place without the Row.
    static AirportModel fromCursor(const RowCursor& row);
    // A magnetic variation held as a number, as fromMap shows it: one decimal and a degree sign
    // ("12.3°"), a tie rounded away from zero ("-8.3°" for -8.25).
    static QString magneticVariationText(double degrees);
    // Every field; "latitude" and "longitude" for the position; absent values as null.
    QJsonObject toJson() const;
};

} // namespace qm
