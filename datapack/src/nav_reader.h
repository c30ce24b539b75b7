#pragma once

#include "source_lines.h"
#include "source_records.h"

namespace qm::datapack {

// Reads a navaid file in the X-Plane nav.dat 810 format. NDBs, VORs and DMEs are kept; the
// instrument landing aids (localizers, glide slopes, markers) have no place in the database.
class NavReader {
public:
    static std::vector<NavaidRecord> read(const QString& path, RowProblems& problems);
};

// Reads a fix file in the X-Plane fix.dat 600 format (latitude, longitude, name).
class FixReader {
public:
    static std::vector<FixRecord> read(const QString& path, RowProblems& problems);
};

// Reads an airway file in the X-Plane awy.dat 640 format: one row per segment between two fixes,
// low (1) or high (2), with base and top in hundreds of feet and one or more airway names joined
// by "-". A segment with several names comes out once per name.
class AirwayReader {
public:
    static std::vector<AirwaySegmentRecord> read(const QString& path, RowProblems& problems);
};

// Reads the list of reporting stations (one identifier a line, "#" comments).
class WeatherStationReader {
public:
    static std::vector<QString> read(const QString& path, RowProblems& problems);
};

} // namespace qm::datapack
