#pragma once

#include <QDateTime>

#include <optional>

namespace qm {

// One position of the operating system's location service. A figure the platform does not
// report is absent rather than zero.
struct DevicePosition {
    double latitude = 0.0;
    double longitude = 0.0;
    std::optional<double> altitude;         // metres above mean sea level
    std::optional<double> speed;            // metres per second over ground
    std::optional<double> heading;          // degrees true
    std::optional<double> accuracy;         // horizontal, metres
    std::optional<double> altitudeAccuracy; // metres
    QDateTime timestamp;

    bool operator==(const DevicePosition&) const = default;
};

} // namespace qm
