#pragma once

#include "domain/aviation/fix.h"

#include <QJsonObject>

namespace qm {

class Row;
class RowCursor;

// A fix as read from a row of the `fixes` table.
class FixModel : public Fix {
public:
    FixModel() = default;
    explicit FixModel(Fix fix) : Fix(std::move(fix)) {}

    // A missing id or position, or a column of the wrong kind, fails the row with RowTypeError.
    // A fix without a name is named after its id.
    static FixModel fromMap(const Row& row);
    // The record fromMap gives for the row, or its error, read in place without the Row.
    static FixModel fromCursor(const RowCursor& row);
    // "category" is the category's code; absent values as null.
    QJsonObject toJson() const;
};

} // namespace qm
