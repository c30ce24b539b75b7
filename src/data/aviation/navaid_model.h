#pragma once

#include "domain/aviation/navaid.h"

#include <QJsonObject>

namespace qm {

class Row;

// A navaid as read from a row of the `navaids` table.
class NavaidModel : public Navaid {
public:
    NavaidModel() = default;
    explicit NavaidModel(Navaid navaid) : Navaid(std::move(navaid)) {}

    // A missing id or position, or a column of the wrong kind, fails the row with RowTypeError.
    // Unlike airports, a magnetic variation must be text.
    static NavaidModel fromMap(const Row& row);
    // Every field; "latitude" and "longitude" for the position; absent values as null.
    QJsonObject toJson() const;
};

} // namespace qm
