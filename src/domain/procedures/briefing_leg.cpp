/*
 * Turns a procedure waypoint into a briefing leg and writes the leg's values as display text.
 * fromWaypoint copies the raw values and derives only the role; the text is built on request by
 * the other methods. The two altitude texts share their conditions and their order of altitudes
 * but use different formatters, one with a unit and one without. Values that are missing or have
 * no text come back as nullopt, so a caller can leave the item out.
 */
#include "domain/procedures/briefing_leg.h"

#include <QHash>

namespace qm {
namespace {

// Digits with a comma before the last three once there are four characters or more: 2500 gives
// 2,500, 950 stays 950, -2000 gives -2,000.
QString groupedBriefingFeet(int feet)
{
    QString text = QString::number(feet);
    if (text.size() >= 4) {
        text.insert(text.size() - 3, QLatin1Char(','));
    }
    return text;
}

} // namespace

BriefingLeg BriefingLeg::fromWaypoint(const ProcedureWaypoint& waypoint, bool isMissed)
{
    BriefingLeg leg;
    leg.fixId = waypoint.fixId;
    leg.position = waypoint.location;
    // The role is the one value derived from the waypoint; the rest are copied unchanged, so
    // pathTerm keeps its letter case until pathTermDisplayName looks it up.
    leg.role = waypointRoleFromWaypointDesc(waypoint.waypointDesc);
    leg.pathTerm = waypoint.pathTerm;
    leg.altitudeDesc = waypoint.altitudeDesc;
    leg.altitude1 = waypoint.altitude1;
    leg.altitude2 = waypoint.altitude2;
    leg.speedLimit = waypoint.speedLimit;
    leg.turnDirection = waypoint.turnDirection;
    leg.outboundCourse = waypoint.outboundCourse;
    leg.inboundCourse = waypoint.inboundCourse;
    // Supplied by the caller, as nothing in the waypoint is consulted to tell whether the leg
    // belongs to the missed approach.
    leg.isMissed = isMissed;
    return leg;
}

QString BriefingLeg::formatAltitudeVerbose(int feet)
{
    // 17999 still gives "17,999 ft" and 18000 gives "FL180". The integer division drops the last
    // two digits, so 18050 is "FL180" as well.
    if (feet > 17999) {
        return QStringLiteral("FL") + QString::number(feet / 100);
    }
    return groupedBriefingFeet(feet) + QStringLiteral(" ft");
}

QString BriefingLeg::formatAltitudeCompact(int feet)
{
    // The limit must stay equal to the one in formatAltitudeVerbose, or the same altitude would
    // read as feet in one text and as a flight level in the other.
    if (feet > 17999) {
        return QStringLiteral("FL") + QString::number(feet / 100);
    }
    return groupedBriefingFeet(feet);
}

std::optional<QString> BriefingLeg::pathTermDisplayName() const
{
    // Built once, on the first call, and shared by all legs. Keys must be upper case because the
    // lookup converts the leg's code first: "tf" finds "Track to Fix".
    static const QHash<QString, QString> names = {
        {QStringLiteral("AF"), QStringLiteral("Arc to Fix")},
        {QStringLiteral("CA"), QStringLiteral("Course to Altitude")},
        {QStringLiteral("CD"), QStringLiteral("Course to DME Distance")},
        {QStringLiteral("CF"), QStringLiteral("Course to Fix")},
        {QStringLiteral("CI"), QStringLiteral("Course to Intercept")},
        {QStringLiteral("CR"), QStringLiteral("Course to Radial")},
        {QStringLiteral("DF"), QStringLiteral("Direct to Fix")},
        {QStringLiteral("FA"), QStringLiteral("Fix to Altitude")},
        {QStringLiteral("FC"), QStringLiteral("Fix to Distance")},
        {QStringLiteral("FD"), QStringLiteral("Fix to DME Distance")},
        {QStringLiteral("FM"), QStringLiteral("Fix to Manual Termination")},
        {QStringLiteral("HA"), QStringLiteral("Hold to Altitude")},
        {QStringLiteral("HF"), QStringLiteral("Hold to Fix")},
        {QStringLiteral("HM"), QStringLiteral("Hold to Manual Termination")},
        {QStringLiteral("IF"), QStringLiteral("Initial Fix")},
        {QStringLiteral("PI"), QStringLiteral("Procedure Turn")},
        {QStringLiteral("RF"), QStringLiteral("Constant Radius Arc")},
        {QStringLiteral("TF"), QStringLiteral("Track to Fix")},
        {QStringLiteral("VA"), QStringLiteral("Heading to Altitude")},
        {QStringLiteral("VD"), QStringLiteral("Heading to DME Distance")},
        {QStringLiteral("VI"), QStringLiteral("Heading to Intercept")},
        {QStringLiteral("VM"), QStringLiteral("Heading to Manual Termination")},
        {QStringLiteral("VR"), QStringLiteral("Heading to Radial")},
    };
    if (!pathTerm) {
        return std::nullopt;
    }
    const auto found = names.constFind(pathTerm->toUpper());
    // An unknown code must be caught before the iterator is dereferenced, since the end iterator
    // points to no entry.
    if (found == names.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

std::optional<QString> BriefingLeg::verboseAltitudeRestriction() const
{
    // Both are needed: a descriptor without a first altitude has no number to show, and an
    // altitude without a descriptor has no meaning to state.
    if (altitudeDesc == AltitudeDescriptor::none || !altitude1) {
        return std::nullopt;
    }
    const QString a1 = formatAltitudeVerbose(*altitude1);
    switch (altitudeDesc) {
    case AltitudeDescriptor::at:
        return QStringLiteral("At ") + a1;
    case AltitudeDescriptor::atOrAbove:
        return QStringLiteral("At or above ") + a1;
    case AltitudeDescriptor::atOrBelow:
        return QStringLiteral("At or below ") + a1;
    case AltitudeDescriptor::between:
        // altitude2 is written first, as the lower bound: altitude1 3000 and altitude2 2000 give
        // "Between 2,000 ft and 3,000 ft". The values are not sorted. Each is formatted on its
        // own, so 17000 and 19000 give "Between 17,000 ft and FL190".
        if (altitude2) {
            return QStringLiteral("Between ") + formatAltitudeVerbose(*altitude2) + QStringLiteral(" and ") + a1;
        }
        // With a single bound there is no range to write, so the leg reads as a plain "At"
        // altitude.
        return QStringLiteral("At ") + a1;
    case AltitudeDescriptor::none:
        break;
    }
    return std::nullopt;
}

std::optional<QString> BriefingLeg::compactAltitudeLabel() const
{
    if (altitudeDesc == AltitudeDescriptor::none || !altitude1) {
        return std::nullopt;
    }
    const QString a1 = formatAltitudeCompact(*altitude1);
    switch (altitudeDesc) {
    case AltitudeDescriptor::at:
        return a1;
    case AltitudeDescriptor::atOrAbove:
        return QStringLiteral("+") + a1;
    case AltitudeDescriptor::atOrBelow:
        return QStringLiteral("-") + a1;
    case AltitudeDescriptor::between:
        // Same order as the verbose text, altitude2 first. The hyphen here joins two values,
        // whereas a leading one means at or below.
        if (altitude2) {
            return formatAltitudeCompact(*altitude2) + QStringLiteral("-") + a1;
        }
        return a1;
    case AltitudeDescriptor::none:
        break;
    }
    return std::nullopt;
}

std::optional<QString> BriefingLeg::speedDisplay() const
{
    // Only an absent limit is left out; a stored 0 would show as "0 kt".
    if (!speedLimit) {
        return std::nullopt;
    }
    return QString::number(*speedLimit) + QStringLiteral(" kt");
}

} // namespace qm
