/*
 * Picks one end of a runway by its identifier and merges that end's data with what the whole
 * runway shares. Both sides of the comparison are trimmed and upper-cased, so " 28r" finds "28R".
 */
#include "domain/procedures/runway_briefing_info.h"

namespace qm {

std::optional<RunwayBriefingInfo> RunwayBriefingInfo::fromRunway(const Runway& runway, const QString& endId)
{
    const QString wanted = endId.trimmed().toUpper();
    // A missing id stays unset instead of becoming empty text, so an empty endId cannot match an
    // end that has no id.
    const auto normalised = [](const std::optional<QString>& id) -> std::optional<QString> {
        if (!id) {
            return std::nullopt;
        }
        return id->trimmed().toUpper();
    };
    const std::optional<QString> base = normalised(runway.baseEndId);
    const std::optional<QString> recip = normalised(runway.recipEndId);

    RunwayBriefingInfo info;
    info.endId = wanted;
    info.lengthFt = runway.length;
    info.widthFt = runway.width;
    info.surface = runway.surface;
    info.surfaceDescription = runway.surfaceDescription();
    // The base end is tried first and wins if both ends carry the same id.
    if (base && *base == wanted) {
        info.elevationFt = runway.baseElevation;
        info.trueHeading = runway.baseHeading;
        info.ilsType = runway.baseIlsType;
        info.rightTraffic = runway.baseRightTraffic;
    } else if (recip && *recip == wanted) {
        info.elevationFt = runway.recipElevation;
        info.trueHeading = runway.recipHeading;
        info.ilsType = runway.recipIlsType;
        info.rightTraffic = runway.recipRightTraffic;
    } else {
        return std::nullopt;
    }
    return info;
}

} // namespace qm
