/*
 * Grades turbulence and icing intensities into colours through two ordered rule tables and one
 * shared matcher. Each public method owns its table and passes it to pirepGrade, which returns the
 * colour of the first matching rule. Rule order is therefore part of the meaning.
 */
#include "presentation/weather/pirep_colors.h"

namespace qm {
namespace {

constexpr QRgb kPirepNoIntensity = 0xFF64748B;

// A rule: the whole text equals `text` when `whole`, otherwise contains it.
struct PirepIntensityRule {
    const char* text;
    bool whole;
    QRgb color;
};

// The table size N is deduced from the array, so rules can be added without a count to maintain.
// Missing intensity and unmatched text end in the same colour.
template <std::size_t N>
QColor pirepGrade(const std::optional<QString>& intensity, const PirepIntensityRule (&rules)[N])
{
    if (!intensity) {
        return QColor::fromRgba(kPirepNoIntensity);
    }
    const QString upper = intensity->toUpper();
    for (const PirepIntensityRule& rule : rules) {
        const QLatin1String text(rule.text);
        if (rule.whole ? upper == text : upper.contains(text)) {
            return QColor::fromRgba(rule.color);
        }
    }
    return QColor::fromRgba(kPirepNoIntensity);
}

} // namespace

QColor PirepColors::forTurbulence(const std::optional<QString>& intensity)
{
    // Ranges must precede their parts: "MOD-SEV" also contains "SEV" and "MOD", so a later place
    // would give it the wrong colour. "NONE" must be the whole text.
    static const PirepIntensityRule rules[] = {
        {"NEG", false, 0xFF22C55E},      {"NONE", true, 0xFF22C55E},    {"SEV-EXTM", false, 0xFFD946EF},
        {"EXTREME", false, 0xFFD946EF},  {"MOD-SEV", false, 0xFFFF6D00}, {"SEV", false, 0xFFEF4444},
        {"LGT-MOD", false, 0xFFFACC15},  {"MOD", false, 0xFFF59E0B},     {"LGT", false, 0xFF22C55E},
        {"LIGHT", false, 0xFF22C55E},
    };
    return pirepGrade(intensity, rules);
}

QColor PirepColors::forIcing(const std::optional<QString>& intensity)
{
    // Icing has its own scale: "HVY" shares the colour of "MOD-SEV". A text such as "TRC-LGT"
    // takes the trace colour, because "TRC" is tested before "LGT".
    static const PirepIntensityRule rules[] = {
        {"NEG", false, 0xFF22C55E},     {"NONE", true, 0xFF22C55E},  {"MOD-SEV", false, 0xFF7C4DFF},
        {"HVY", false, 0xFF7C4DFF},     {"SEV", false, 0xFFD946EF},  {"LGT-MOD", false, 0xFF60A5FA},
        {"MOD", false, 0xFF3B82F6},     {"TRC", false, 0xFF22D3EE},  {"TRACE", false, 0xFF22D3EE},
        {"LGT", false, 0xFF4DD0E1},     {"LIGHT", false, 0xFF4DD0E1},
    };
    return pirepGrade(intensity, rules);
}

} // namespace qm
