#pragma once

#include <QString>

#include <vector>

namespace qm {

// One recorded point: latitude, longitude, altitude in feet, epoch milliseconds (a reader may keep
// fewer or more numbers; see the reader).
using RecordedPoint = std::vector<double>;

// The one text form of a recorded track: a JSON array of points, each an array of numbers, every
// number written as a floating-point value (0.0, 1714572187250.0).
class TrackJson {
public:
    static QString encode(const std::vector<RecordedPoint>& points);
    // The shortest decimal text that reads back to the same double; a whole value keeps ".0";
    // magnitudes below 0.000001 use an exponent ("1e-7"). A value that is not finite writes 0.0.
    static QString formatNumber(double value);
};

} // namespace qm
