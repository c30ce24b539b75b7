/*
 * Maps hazard codes to a colour, an icon name and a readable name through ordered substring tests,
 * with no state between calls. The first matching rule decides, so moving a rule can change the
 * result for a code that holds several of the texts. forHazard() and iconForHazard() have to keep
 * the same order for colour and icon to agree; hazardDisplayName() walks a table of its own.
 */
#include "presentation/weather/sigmet_colors.h"

#include <initializer_list>

namespace qm {
namespace {

// The search is case-sensitive and the words are capitals, so callers pass text that is already
// upper-cased. An empty list gives false.
bool sigmetCodeHasAny(const QString& upper, std::initializer_list<const char*> words)
{
    for (const char* word : words) {
        if (upper.contains(QLatin1String(word))) {
            return true;
        }
    }
    return false;
}

} // namespace

QColor SigmetColors::forHazard(const QString& hazard, bool isSigmet)
{
    const QString h = hazard.toUpper();
    if (sigmetCodeHasAny(h, {"TURB"})) {
        return QColor::fromRgba(0xFFFF9800);
    }
    // Both words are needed, as "ICING" does not contain "ICE".
    if (sigmetCodeHasAny(h, {"ICE", "ICING"})) {
        return QColor::fromRgba(0xFF00BCD4);
    }
    // A code holding both "IFR" and "TS" stops here and comes out grey, not red.
    if (sigmetCodeHasAny(h, {"IFR", "VIS"})) {
        return QColor::fromRgba(0xFF9E9E9E);
    }
    if (sigmetCodeHasAny(h, {"TS", "CONVECTIVE"})) {
        return QColor::fromRgba(0xFFF44336);
    }
    if (sigmetCodeHasAny(h, {"MTN", "MT_OBSC"})) {
        return QColor::fromRgba(0xFF795548);
    }
    if (sigmetCodeHasAny(h, {"SFC_WND", "LLWS"})) {
        return QColor::fromRgba(0xFF2196F3);
    }
    if (sigmetCodeHasAny(h, {"FZLVL", "FRZ"})) {
        return QColor::fromRgba(0xFF9C27B0);
    }
    // Two letters match easily inside a longer word; standing last, this rule sees just the codes
    // the others left over.
    if (sigmetCodeHasAny(h, {"VA", "VOLCAN"})) {
        return QColor::fromRgba(0xFF607D8B);
    }
    return QColor::fromRgba(isSigmet ? 0xFFE53935 : 0xFFFFC107);
}

QString SigmetColors::iconForHazard(const QString& hazard)
{
    const QString h = hazard.toUpper();
    if (sigmetCodeHasAny(h, {"TURB"})) {
        return QStringLiteral("air");
    }
    if (sigmetCodeHasAny(h, {"ICE", "ICING"})) {
        return QStringLiteral("ac_unit");
    }
    if (sigmetCodeHasAny(h, {"IFR", "VIS"})) {
        return QStringLiteral("visibility_off");
    }
    if (sigmetCodeHasAny(h, {"TS", "CONVECTIVE"})) {
        return QStringLiteral("thunderstorm");
    }
    if (sigmetCodeHasAny(h, {"MTN", "MT_OBSC"})) {
        return QStringLiteral("terrain");
    }
    // The colour treats surface wind and wind shear as one group; the icons split them, and
    // surface wind wins when a code holds both.
    if (sigmetCodeHasAny(h, {"SFC_WND"})) {
        return QStringLiteral("wind_power");
    }
    if (sigmetCodeHasAny(h, {"LLWS"})) {
        return QStringLiteral("trending_down");
    }
    if (sigmetCodeHasAny(h, {"FZLVL", "FRZ"})) {
        return QStringLiteral("thermostat");
    }
    if (sigmetCodeHasAny(h, {"VA", "VOLCAN"})) {
        return QStringLiteral("volcano");
    }
    // The font has no rounded variant; the plain warning triangle is the same sign.
    return QStringLiteral("warning_amber");
}

QString SigmetColors::hazardDisplayName(const QString& hazard)
{
    const QString h = hazard.toUpper();
    // A rule applies when the code contains all of its words, so narrow rules stand above broad
    // ones: "MTN OBSCN" meets the two-word rule, while "MTN" alone goes on to "Mountain Weather".
    // A plain "TURB" row placed first would hide the high-level and low-level names.
    const struct {
        std::initializer_list<const char*> all;
        const char* name;
    } rules[] = {
        {{"TURB-HI"}, "High-Level Turbulence"},
        {{"TURB-LO"}, "Low-Level Turbulence"},
        {{"TURB"}, "Turbulence"},
        {{"ICE"}, "Icing"},
        {{"ICING"}, "Icing"},
        {{"IFR"}, "IFR Conditions"},
        {{"VIS"}, "Low Visibility"},
        {{"TS"}, "Thunderstorms"},
        {{"CONVECTIVE"}, "Thunderstorms"},
        {{"MT_OBSC"}, "Mountain Obscuration"},
        {{"MTN", "OBSCN"}, "Mountain Obscuration"},
        {{"MTN"}, "Mountain Weather"},
        {{"SFC_WND"}, "Strong Surface Winds"},
        {{"LLWS"}, "Low-Level Wind Shear"},
        {{"M_FZLVL"}, "Multiple Freezing Levels"},
        {{"FZLVL"}, "Freezing Level"},
        {{"VA"}, "Volcanic Ash"},
        {{"VOLCAN"}, "Volcanic Ash"},
    };
    for (const auto& rule : rules) {
        // Starts true, so a rule with an empty word list would match every code.
        bool all = true;
        for (const char* word : rule.all) {
            all = all && h.contains(QLatin1String(word));
        }
        if (all) {
            return QString::fromLatin1(rule.name);
        }
    }
    // Returns the caller's spelling, not the upper-cased copy used for matching.
    return hazard;
}

} // namespace qm
