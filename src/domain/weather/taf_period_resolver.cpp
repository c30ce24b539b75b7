#include "domain/weather/taf_period_resolver.h"

namespace qm {

namespace {

// A period that carries the group's own conditions; the group's times and indicator are set when
// the period is finished.
ResolvedTafPeriod ownConditions(const TafForecast& group)
{
    ResolvedTafPeriod period;
    period.windDirDegrees = group.windDirDegrees;
    period.windSpeedKt = group.windSpeedKt;
    period.windGustKt = group.windGustKt;
    period.visibilityMi = group.visibilityMi;
    period.clouds = group.clouds;
    period.weatherPhenomena = group.weatherPhenomena;
    return period;
}

ResolvedTafPeriod mergeOver(const TafForecast& group, const ResolvedTafPeriod& base)
{
    ResolvedTafPeriod merged = base;
    // Wind goes as a whole: a direction or gust without a speed does not make a wind.
    if (group.windSpeedKt) {
        merged.windDirDegrees = group.windDirDegrees;
        merged.windSpeedKt = group.windSpeedKt;
        merged.windGustKt = group.windGustKt;
    }
    if (group.visibilityMi) {
        merged.visibilityMi = group.visibilityMi;
    }
    if (!group.clouds.empty()) {
        merged.clouds = group.clouds;
    }
    if (group.weatherPhenomena.contains(QStringLiteral("NSW"))) {
        merged.weatherPhenomena.clear();
    } else if (!group.weatherPhenomena.isEmpty()) {
        merged.weatherPhenomena = group.weatherPhenomena;
    }
    return merged;
}

bool replacesBase(const TafForecast& group)
{
    return !group.changeIndicator || group.changeIndicator->isEmpty() || group.changeIndicator->startsWith(QLatin1String("FM"));
}

} // namespace

std::vector<ResolvedTafPeriod> resolveTafPeriods(const Taf& taf)
{
    std::vector<ResolvedTafPeriod> periods;
    periods.reserve(taf.forecasts.size());
    // The conditions in force; only its condition fields are read.
    std::optional<ResolvedTafPeriod> base;
    for (const TafForecast& group : taf.forecasts) {
        const bool isOverlay = base
            && (group.changeIndicator == QLatin1String("TEMPO") || (group.probability && *group.probability > 0));
        ResolvedTafPeriod period = !base || (!isOverlay && replacesBase(group)) ? ownConditions(group) : mergeOver(group, *base);
        period.fromTime = group.fromTime;
        period.toTime = group.toTime;
        period.changeIndicator = group.changeIndicator;
        period.probability = group.probability;
        period.isOverlay = isOverlay;
        period.flightCategory = computeFlightCategory(period.ceilingFt(), period.visibilityMi);
        if (!isOverlay) {
            base = period;
        }
        periods.push_back(std::move(period));
    }
    return periods;
}

} // namespace qm
