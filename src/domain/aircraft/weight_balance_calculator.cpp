#include "domain/aircraft/weight_balance_calculator.h"

#include <algorithm>
#include <cmath>

namespace qm {

WeightBalanceResult WeightBalanceCalculator::calculate(const WeightBalanceProfile& profile,
                                                       const StationWeights& stationWeights) const
{
    WeightBalanceResult result;
    double total = profile.emptyWeightLbs;
    double moment = profile.emptyWeightLbs * profile.emptyWeightArm;
    result.entries.reserve(profile.stations.size());

    for (std::size_t i = 0; i < profile.stations.size(); ++i) {
        const WBStation& station = profile.stations[i];
        double weight = 0;
        if (const auto it = stationWeights.find(static_cast<int>(i)); it != stationWeights.end() && std::isfinite(it->second)) {
            weight = it->second;
        }
        const double stationMoment = station.armInches * weight;
        result.entries.push_back(WBStationEntry{station, weight, stationMoment});
        moment += stationMoment;
        total += weight;
    }

    result.totalWeightLbs = total;
    // A zero (or unusable) total has no centre of gravity; 0 rather than a division by zero.
    const double cg = total > 0 ? moment / total : 0.0;
    result.cgInches = std::isfinite(cg) ? cg : 0.0;
    result.isOverweight = total > profile.maxGrossWeightLbs;
    result.isWithinEnvelope = profile.envelope.size() < 3 || pointInPolygon(profile.envelope, result.cgInches, total);
    return result;
}

bool WeightBalanceCalculator::envelopeHasArea(std::span<const CGEnvelopePoint> envelope)
{
    if (envelope.size() < 3) {
        return false;
    }
    double minArm = envelope.front().armInches;
    double maxArm = minArm;
    double minWeight = envelope.front().weightLbs;
    double maxWeight = minWeight;
    double twiceArea = 0;
    for (std::size_t i = 0; i < envelope.size(); ++i) {
        const CGEnvelopePoint& a = envelope[i];
        const CGEnvelopePoint& b = envelope[(i + 1) % envelope.size()];
        twiceArea += a.armInches * b.weightLbs - b.armInches * a.weightLbs;
        minArm = std::min(minArm, a.armInches);
        maxArm = std::max(maxArm, a.armInches);
        minWeight = std::min(minWeight, a.weightLbs);
        maxWeight = std::max(maxWeight, a.weightLbs);
    }
    // Measured against the bounding box, so rounding on a line of points is not taken for area.
    const double box = (maxArm - minArm) * (maxWeight - minWeight);
    return std::isfinite(twiceArea) && std::isfinite(box) && box > 0 && std::abs(twiceArea) / 2 > box * 1e-6;
}

bool WeightBalanceCalculator::pointInPolygon(std::span<const CGEnvelopePoint> envelope, double x, double y)
{
    bool inside = false;
    const std::size_t n = envelope.size();
    if (n == 0) {
        return false;
    }
    std::size_t j = n - 1;
    for (std::size_t i = 0; i < n; ++i) {
        const double xi = envelope[i].armInches;
        const double yi = envelope[i].weightLbs;
        const double xj = envelope[j].armInches;
        const double yj = envelope[j].weightLbs;
        // yi and yj differ whenever the edge straddles y, so the division is safe.
        if ((yi > y) != (yj > y)) {
            const double crossing = (xj - xi) * (y - yi) / (yj - yi) + xi;
            if (x < crossing) {
                inside = !inside;
            }
        }
        j = i;
    }
    return inside;
}

} // namespace qm
