#pragma once

#include "domain/aviation/frequency.h"

namespace qm {

class Row;

// A frequency as read from a row of the `frequencies` table (or a joined row carrying its
// columns).
class FrequencyModel : public Frequency {
public:
    FrequencyModel() = default;
    explicit FrequencyModel(Frequency frequency) : Frequency(std::move(frequency)) {}

    // A missing airport id or frequency, or a column of the wrong kind, fails the row with
    // RowTypeError. The id is the airport id, "_" and the row's id (else the frequency).
    static FrequencyModel fromMap(const Row& row);
};

} // namespace qm
