#pragma once

#include "domain/aircraft/weight_balance_profile.h"

#include <QColor>
#include <QSizeF>

#include <optional>
#include <vector>

class QPainter;

namespace qm {

// Draws a CG envelope: arm across, weight up, a labelled grid, the envelope filled and
// outlined, and optionally the loaded point with a crosshair in the verdict's colour.
class WBEnvelopePainter {
public:
    static constexpr double marginLeft = 48;
    static constexpr double marginRight = 16;
    static constexpr double marginTop = 16;
    static constexpr double marginBottom = 48;

    // The padded data ranges: 5 % of each range on both sides. A range of 0 (every point on one
    // arm, or at one weight) is padded by 5 % of its value, at least 1, so it still draws.
    struct Ranges {
        double x0 = 0;
        double x1 = 0;
        double y0 = 0;
        double y1 = 0;
    };
    static Ranges rangesOf(const std::vector<CGEnvelopePoint>& envelope);

    // A round grid step for about five lines over the range; 0 for a range that is not a
    // positive finite number.
    static double niceStep(double range);
    // The multiples of the step from the first at or above `from` up to `to`; none when the step
    // is not positive and finite.
    static std::vector<double> gridValues(double from, double to, double step);

    std::vector<CGEnvelopePoint> envelope;
    std::optional<double> currentCg;
    std::optional<double> currentWeight;
    bool isWithinEnvelope = true;
    QColor labelColor = QColor::fromRgba(0xFFBDBDBD);

    // Draws nothing with fewer than 3 envelope points.
    void paint(QPainter& painter, QSizeF size) const;
};

} // namespace qm
