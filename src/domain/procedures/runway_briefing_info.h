#pragma once

#include "domain/aviation/runway.h"

#include <QString>

#include <optional>

namespace qm {

// One runway end as an approach briefing shows it: the runway's size and surface with the end's
// own elevation, heading, ILS and traffic side.
struct RunwayBriefingInfo {
    // Trimmed and upper-cased ("28R").
    QString endId;
    std::optional<int> lengthFt;
    std::optional<int> widthFt;
    // The surface code as stored ("ASPH-G").
    std::optional<QString> surface;
    QString surfaceDescription;
    std::optional<double> elevationFt;
    std::optional<int> trueHeading;
    std::optional<QString> ilsType;
    bool rightTraffic = false;

    // The end of the runway whose base or reciprocal id (trimmed, upper-cased) equals endId
    // (likewise); nullopt when neither does.
    static std::optional<RunwayBriefingInfo> fromRunway(const Runway& runway, const QString& endId);

    bool operator==(const RunwayBriefingInfo&) const = default;
};

} // namespace qm
