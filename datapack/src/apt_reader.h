#pragma once

#include "source_lines.h"
#include "source_records.h"

#include <functional>

namespace qm::datapack {

// Reads an airport file in the X-Plane apt.dat 1000 format: airport, seaplane base and heliport
// headers with their runways (land, water, helipads), tower viewpoints and frequencies. Pavement,
// lights, signs and taxi routes are not needed and skipped.
class AptReader {
public:
    struct Result {
        std::vector<AirportRecord> airports;
        QString copyright; // names the data cycle
    };

    // `keep` sees each complete airport and says whether to hold it (the file has 35,000).
    static Result read(const QString& path, RowProblems& problems, const std::function<bool(const AirportRecord&)>& keep = {});
};

} // namespace qm::datapack
