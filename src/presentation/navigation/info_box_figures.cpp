#include "presentation/navigation/info_box_figures.h"

#include <cmath>

namespace qm {
namespace {

bool infoHasFix(const LocationState& location)
{
    return location.status == LocationStatus::tracking && location.position.has_value();
}

QString speedUnitText(SpeedUnits units)
{
    switch (units) {
    case SpeedUnits::mph: return QStringLiteral("MPH");
    case SpeedUnits::kmh: return QStringLiteral("KM/H");
    case SpeedUnits::kts: break;
    }
    return QStringLiteral("KTS");
}

} // namespace

QString InfoBoxFigures::feetText(double metres)
{
    const long long feet = std::llround(metres * 3.28084);
    QString digits = QString::number(std::llabs(feet));
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3) {
        digits.insert(i, QLatin1Char(','));
    }
    return (feet < 0 ? QStringLiteral("-") : QString()) + digits + QLatin1Char('\'');
}

InfoBarMetric InfoBoxFigures::metric(InfoBoxType box, const LocationState& location, const InfoBarNavigation* navigation,
    SpeedUnits speedUnits, DistanceUnits distanceUnits)
{
    const bool fix = infoHasFix(location);
    // Distance, bearing and times to go are measured from the aircraft: without a fix the last
    // figures would be invented ("<0.1 nm", "000°"), so they show their dashes. The next
    // waypoint is the route's, not the position's, and stays.
    const NavigationMetrics* m = navigation && navigation->metrics ? &*navigation->metrics : nullptr;
    if (!fix && box != InfoBoxType::nextWaypoint) {
        m = nullptr;
    }
    // Without a next waypoint there is nothing to measure to: a distance and bearing to it would
    // read "<0.1 nm" and "000°".
    const bool toNext = box == InfoBoxType::distanceToNext || box == InfoBoxType::bearingToNext || box == InfoBoxType::eteToNext;
    if (m && toNext && !m->nextWaypoint) {
        m = nullptr;
    }
    switch (box) {
    case InfoBoxType::heading: {
        const bool active = fix && location.speed && *location.speed > kHeadingSpeedMps && location.heading;
        if (!active) {
            return {QStringLiteral("HDG"), QStringLiteral("---°"), false};
        }
        const int degrees = ((location.headingDegrees().value_or(0) % 360) + 360) % 360;
        return {QStringLiteral("HDG"), QStringLiteral("%1°").arg(degrees, 3, 10, QLatin1Char('0')), true};
    }
    case InfoBoxType::groundSpeed: {
        const QString unit = speedUnitText(speedUnits);
        if (!fix || !location.speed) {
            return {QStringLiteral("GS"), QStringLiteral("--- ") + unit, false};
        }
        double speed = *location.speed * 1.94384;
        if (speedUnits == SpeedUnits::mph) {
            speed *= 1.15078;
        } else if (speedUnits == SpeedUnits::kmh) {
            speed *= 1.852;
        }
        return {QStringLiteral("GS"), QString::number(std::lround(speed)) + QLatin1Char(' ') + unit, true};
    }
    case InfoBoxType::altitude:
        if (!fix || !location.altitude) {
            return {QStringLiteral("ALT"), QStringLiteral("---'"), false};
        }
        return {QStringLiteral("ALT"), feetText(*location.altitude), true};
    case InfoBoxType::distanceToNext:
        return m ? InfoBarMetric{QStringLiteral("DIST"), m->distanceToNextFormatted(distanceUnits), true}
                 : InfoBarMetric{QStringLiteral("DIST"), QStringLiteral("---"), false};
    case InfoBoxType::bearingToNext:
        return m ? InfoBarMetric{QStringLiteral("BRG"), m->bearingToNextFormatted(), true}
                 : InfoBarMetric{QStringLiteral("BRG"), QStringLiteral("---°"), false};
    case InfoBoxType::eteToNext:
        return m ? InfoBarMetric{QStringLiteral("ETE"), m->eteToNextFormatted(), m->eteToNext.count() != 0}
                 : InfoBarMetric{QStringLiteral("ETE"), QStringLiteral("--:--"), false};
    case InfoBoxType::distanceRemaining:
        return m ? InfoBarMetric{QStringLiteral("REM"), m->distanceRemainingFormatted(distanceUnits), true}
                 : InfoBarMetric{QStringLiteral("REM"), QStringLiteral("---"), false};
    case InfoBoxType::eteRemaining:
        return m ? InfoBarMetric{QStringLiteral("TETE"), m->eteRemainingFormatted(), m->eteRemaining.count() != 0}
                 : InfoBarMetric{QStringLiteral("TETE"), QStringLiteral("--:--"), false};
    case InfoBoxType::crossTrackError:
        return m ? InfoBarMetric{QStringLiteral("XTK"), m->crossTrackFormatted(distanceUnits), true}
                 : InfoBarMetric{QStringLiteral("XTK"), QStringLiteral("---"), false};
    case InfoBoxType::nextWaypoint:
        if (m && m->nextWaypoint) {
            return {QStringLiteral("NEXT"), m->nextWaypoint->displayName(), true};
        }
        return {QStringLiteral("NEXT"), QStringLiteral("---"), false};
    }
    return {};
}

std::optional<InfoBarContent> InfoBoxFigures::unifiedBar(const InfoBoxConfig& config, bool infoBoxesOn,
    const LocationState& location, const std::optional<InfoBarNavigation>& navigation, SpeedUnits speedUnits,
    DistanceUnits distanceUnits)
{
    const bool navigating = navigation && (navigation->status == ActiveNavigationStatus::tracking ||
                                              navigation->status == ActiveNavigationStatus::offRoute);
    const bool arrived = navigation && navigation->status == ActiveNavigationStatus::arrived;
    std::vector<InfoBoxType> boxes;
    if (infoBoxesOn) {
        boxes = navigating ? config.enabledBoxes() : config.gpsBoxes();
    }
    if (boxes.empty() && !arrived) {
        return std::nullopt;
    }
    InfoBarContent content;
    content.isNavigating = navigation && navigation->hasValidMetrics;
    content.isArrived = arrived;
    const InfoBarNavigation* nav = navigation ? &*navigation : nullptr;
    for (InfoBoxType box : boxes) {
        content.metrics.push_back(metric(box, location, nav, speedUnits, distanceUnits));
    }
    return content;
}

} // namespace qm
