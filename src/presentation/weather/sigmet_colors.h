#pragma once

#include <QColor>
#include <QString>

namespace qm {

// The colour of a SIGMET or AIRMET hazard on the map and in its lists.
class SigmetColors {
public:
    // The first rule that matches the upper-cased hazard: turbulence, icing, IFR or visibility,
    // thunderstorms, mountain obscuration, surface wind or wind shear, freezing level, volcanic
    // ash; otherwise red for a SIGMET and amber for an AIRMET.
    static QColor forHazard(const QString& hazard, bool isSigmet);
};

} // namespace qm
