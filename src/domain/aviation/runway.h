#pragma once

#include <QString>

#include <optional>

namespace qm {

// One runway: "base" is the end named first in the designation, "recip" the opposite end.
// Lengths and elevations in feet, headings in whole degrees true.
struct Runway {
    QString id;
    QString airportId;
    QString designation;
    std::optional<int> length;
    std::optional<int> width;
    std::optional<QString> surface;
    bool lighted = false;
    bool closed = false;
    std::optional<QString> baseEndId;
    std::optional<int> baseHeading;
    std::optional<double> baseElevation;
    std::optional<QString> baseIlsType;
    bool baseRightTraffic = false;
    std::optional<QString> recipEndId;
    std::optional<int> recipHeading;
    std::optional<double> recipElevation;
    std::optional<QString> recipIlsType;
    bool recipRightTraffic = false;

    // "Asphalt", "Concrete", … for the known surface codes; other codes as stored; "Unknown"
    // without a surface.
    QString surfaceDescription() const;
    // "5000 x 100ft", "5000ft" without a width, "Unknown" without a length.
    QString dimensions() const;
    // "Runway(10/28: 5000 x 100ft)", for logs.
    QString toString() const;

    bool operator==(const Runway&) const = default;
};

} // namespace qm
