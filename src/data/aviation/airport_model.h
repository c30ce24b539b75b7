#pragma once

#include "domain/aviation/airport.h"

#include <QJsonObject>

namespace qm {

class Row;

// An airport as read from a row of the `airports` table.
class AirportModel : public Airport {
public:
    AirportModel() = default;
    explicit AirportModel(Airport airport) : Airport(std::move(airport)) {}

    // A missing id or position, or a column of the wrong kind, fails the row with RowTypeError.
    static AirportModel fromMap(const Row& row);
    // Every field; "latitude" and "longitude" for the position; absent values as null.
    QJsonObject toJson() const;
};

} // namespace qm
