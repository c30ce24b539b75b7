#pragma once

#include <QColor>
#include <QString>

namespace qm {

// How a SIGMET or AIRMET hazard looks wherever it is shown (map, lists, detail sheet, briefing):
// its colour, its icon and its readable name. Each function upper-cases the hazard code and takes
// the first rule whose text the code contains.
class SigmetColors {
public:
    // Turbulence, icing, IFR or visibility, thunderstorms, mountain obscuration, surface wind or
    // wind shear, freezing level, volcanic ash; otherwise red for a SIGMET and amber for an AIRMET.
    static QColor forHazard(const QString& hazard, bool isSigmet);
    // A Material icon name, in the same rule order as the colour; a warning triangle otherwise.
    static QString iconForHazard(const QString& hazard);
    // "High-Level Turbulence", "Mountain Obscuration", ...; the code as received when no rule
    // matches. Tests "MT_OBSC" before "MTN" and "M_FZLVL" before "FZLVL", and knows no "FRZ".
    static QString hazardDisplayName(const QString& hazard);
};

} // namespace qm
