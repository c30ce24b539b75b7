/*
 * Checks the colours, icons and texts chosen for SIGMET hazard codes, pilot reports, TFR types and
 * NOTAM features. Each test fills a local table of inputs with expected looks, then loops over it
 * and compares the results of the style functions. The tests share no state, so their order does
 * not matter. Expected colours are written as 0xAARRGGBB and turned into QColor with fromRgba,
 * which keeps the alpha byte. EXPECT macros carry on after a mismatch, so one run reports all the
 * rows that differ.
 */
#include "presentation/notam/notam_feature_style.h"
#include "presentation/tfr/tfr_type_style.h"
#include "presentation/weather/pirep_colors.h"
#include "presentation/weather/pirep_display.h"
#include "presentation/weather/sigmet_colors.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// Rows with overlapping codes fix the order of the rules: "MTN OBSCN" must come out as obscuration
// although it also holds "MTN", and "M_FZLVL" as multiple levels although it holds "FZLVL". The
// lower-case "turb-lo" shows that case is ignored.
TEST(SigmetColorsTest, HazardCodesGetTheirColourIconAndName)
{
    const struct {
        const char* hazard;
        // Passed to forHazard alone; icon and name depend on the hazard text. The flag decides the
        // fallback colour: UNKNOWN is amber (0xFFFFC107) when false and red (0xFFE53935) when
        // true.
        bool sigmet;
        QRgb color;
        const char* icon;
        const char* name;
    } cases[] = {
        {"TURB-HI", false, 0xFFFF9800, "air", "High-Level Turbulence"},
        {"turb-lo", false, 0xFFFF9800, "air", "Low-Level Turbulence"},
        {"MTN OBSCN", false, 0xFF795548, "terrain", "Mountain Obscuration"},
        {"MT_OBSC", false, 0xFF795548, "terrain", "Mountain Obscuration"},
        {"MTN", false, 0xFF795548, "terrain", "Mountain Weather"},
        {"M_FZLVL", false, 0xFF9C27B0, "thermostat", "Multiple Freezing Levels"},
        {"FZLVL", false, 0xFF9C27B0, "thermostat", "Freezing Level"},
        {"FRZ", false, 0xFF9C27B0, "thermostat", "FRZ"},      // no name rule: its own text
        {"ICE_TS", false, 0xFF00BCD4, "ac_unit", "Icing"},    // icing is tested before thunderstorms
        {"CONVECTIVE", true, 0xFFF44336, "thunderstorm", "Thunderstorms"},
        {"IFR", false, 0xFF9E9E9E, "visibility_off", "IFR Conditions"},
        {"SFC_WND", false, 0xFF2196F3, "wind_power", "Strong Surface Winds"},
        {"LLWS", false, 0xFF2196F3, "trending_down", "Low-Level Wind Shear"},
        {"VA", true, 0xFF607D8B, "volcano", "Volcanic Ash"},
        {"UNKNOWN", false, 0xFFFFC107, "warning_amber", "UNKNOWN"},
        {"UNKNOWN", true, 0xFFE53935, "warning_amber", "UNKNOWN"},
        {"", true, 0xFFE53935, "warning_amber", ""},
    };
    for (const auto& c : cases) {
        const QString hazard = QString::fromLatin1(c.hazard);
        EXPECT_EQ(SigmetColors::forHazard(hazard, c.sigmet), QColor::fromRgba(c.color)) << c.hazard;
        EXPECT_EQ(SigmetColors::iconForHazard(hazard), QString::fromLatin1(c.icon)) << c.hazard;
        EXPECT_EQ(SigmetColors::hazardDisplayName(hazard), QString::fromLatin1(c.name)) << c.hazard;
    }
}

// The same intensity text goes through two separate scales. MOD-SEV contains both MOD and SEV yet
// has its own turbulence orange, so combined grades have to be matched before single ones. TRACE
// and HVY are graded for icing but stay at the neutral grey for turbulence, while CHOP is grey in
// both, just like a missing value.
TEST(PirepColorsTest, IntensitiesAreGradedByTheFirstRule)
{
    const struct {
        std::optional<QString> intensity;
        QRgb turbulence;
        QRgb icing;
    } cases[] = {
        {std::nullopt, 0xFF64748B, 0xFF64748B},
        {QStringLiteral("NEG"), 0xFF22C55E, 0xFF22C55E},
        {QStringLiteral("none"), 0xFF22C55E, 0xFF22C55E},
        {QStringLiteral("SEV-EXTM"), 0xFFD946EF, 0xFFD946EF},
        {QStringLiteral("MOD-SEV"), 0xFFFF6D00, 0xFF7C4DFF},
        {QStringLiteral("SEV"), 0xFFEF4444, 0xFFD946EF},
        {QStringLiteral("LGT-MOD"), 0xFFFACC15, 0xFF60A5FA},
        {QStringLiteral("MOD"), 0xFFF59E0B, 0xFF3B82F6},
        {QStringLiteral("Light"), 0xFF22C55E, 0xFF4DD0E1},
        {QStringLiteral("TRACE"), 0xFF64748B, 0xFF22D3EE},
        {QStringLiteral("HVY"), 0xFF64748B, 0xFF7C4DFF},
        {QStringLiteral("CHOP"), 0xFF64748B, 0xFF64748B},
    };
    for (const auto& c : cases) {
        // The optional is flattened to a std::string first, so that a row without an intensity
        // still prints a readable label when it fails.
        const std::string label = c.intensity.value_or(QStringLiteral("(none)")).toStdString();
        EXPECT_EQ(PirepColors::forTurbulence(c.intensity), QColor::fromRgba(c.turbulence)) << label;
        EXPECT_EQ(PirepColors::forIcing(c.intensity), QColor::fromRgba(c.icing)) << label;
    }
}

// Turbulence is looked at before icing, and even NEG counts as an answer: it gives green "air"
// despite severe icing. An empty turbulence string does not count, so the icing value takes over.
// Limits are exclusive at the top: visibility 2.5 is flagged and 3.0 is not, and a ceiling of 500
// already leaves the 499 band. Weather and report type are case-sensitive, as "tsra" gets the
// generic weather look and "uua" the routine one.
TEST(PirepDisplayTest, TheFirstConditionThatAppliesStandsForTheReport)
{
    // Starts each row from a fresh Pirep and lets the row's lambda set just the fields it is
    // about, so nothing carries over from one row to the next.
    const auto report = [](auto&& fill) {
        Pirep p;
        fill(p);
        return p;
    };
    const struct {
        const char* label;
        Pirep pirep;
        QRgb color;
        const char* icon;
    } cases[] = {
        {"NEG turbulence beats severe icing", report([](Pirep& p) { p.turbulenceIntensity = QStringLiteral("NEG"); p.icingIntensity = QStringLiteral("SEV"); }), 0xFF22C55E, "air"},
        {"MOD-SEV turbulence", report([](Pirep& p) { p.turbulenceIntensity = QStringLiteral("MOD-SEV"); }), 0xFFFF6D00, "air"},
        {"empty turbulence falls to icing", report([](Pirep& p) { p.turbulenceIntensity = QString(); p.icingIntensity = QStringLiteral("MOD-SEV"); }), 0xFF7C4DFF, "ac_unit"},
        {"visibility 2.5", report([](Pirep& p) { p.flightVisibilityMi = 2.5; }), 0xFFF59E0B, "visibility_off"},
        {"visibility 3.0 is no choice", report([](Pirep& p) { p.flightVisibilityMi = 3.0; }), 0xFF94A3B8, "flight"},
        {"-TSRA", report([](Pirep& p) { p.weatherPhenomena = {QStringLiteral("-TSRA")}; }), 0xFFEF4444, "thunderstorm"},
        {"+VCTS keeps VC", report([](Pirep& p) { p.weatherPhenomena = {QStringLiteral("+VCTS")}; }), 0xFFEF4444, "thunderstorm"},
        {"BLSN", report([](Pirep& p) { p.weatherPhenomena = {QStringLiteral("BLSN")}; }), 0xFF60A5FA, "cloudy_snowing"},
        {"-SHRA", report([](Pirep& p) { p.weatherPhenomena = {QStringLiteral("-SHRA")}; }), 0xFF4FC3F7, "water_drop"},
        {"BR", report([](Pirep& p) { p.weatherPhenomena = {QStringLiteral("BR")}; }), 0xFF78909C, "cloud"},
        {"VA", report([](Pirep& p) { p.weatherPhenomena = {QStringLiteral("VA")}; }), 0xFF5C6BC0, "water_drop"},
        {"tsra lower case", report([](Pirep& p) { p.weatherPhenomena = {QStringLiteral("tsra")}; }), 0xFF5C6BC0, "water_drop"},
        {"ceiling 499", report([](Pirep& p) { p.ceilingFt = 499; }), 0xFFD946EF, "cloud"},
        {"ceiling 500", report([](Pirep& p) { p.ceilingFt = 500; }), 0xFFEF4444, "cloud"},
        {"ceiling 2999", report([](Pirep& p) { p.ceilingFt = 2999; }), 0xFF3B82F6, "cloud"},
        {"ceiling 3000", report([](Pirep& p) { p.ceilingFt = 3000; }), 0xFF22C55E, "cloud"},
        {"sky cover alone", report([](Pirep& p) { p.skyCover = QStringLiteral("SCT"); }), 0xFF94A3B8, "cloud"},
        {"UUA alone", report([](Pirep& p) { p.reportType = QStringLiteral("UUA"); }), 0xFFEF4444, "flight"},
        {"uua is routine", report([](Pirep& p) { p.reportType = QStringLiteral("uua"); }), 0xFF94A3B8, "flight"},
    };
    for (const auto& c : cases) {
        // The extra parentheses around the expected PirepDisplay are needed: the preprocessor
        // would otherwise split the macro's arguments at the comma inside the braces.
        EXPECT_EQ(resolvePirepDisplay(c.pirep), (PirepDisplay{QColor::fromRgba(c.color), QString::fromLatin1(c.icon)})) << c.label;
    }
}

// The types security and nationalSecurity share one look on purpose of this table: a change to
// either colour or icon has to be made in its own row.
TEST(HazardStylesTest, TfrTypesAndNotamFeaturesKeepTheirLooks)
{
    const struct {
        TfrType type;
        QRgb color;
        const char* icon;
    } tfrs[] = {
        {TfrType::disaster, 0xFFFFD700, "warning"},          {TfrType::nationalSecurity, 0xFFFF4500, "shield"},
        {TfrType::presidential, 0xFFFF0000, "security"},     {TfrType::spaceOperations, 0xFF9400D3, "rocket_launch"},
        {TfrType::specialEvents, 0xFFFF8C00, "stadium"},     {TfrType::security, 0xFFFF4500, "shield"},
        {TfrType::unknown, 0xFFDC143C, "do_not_disturb_on"},
    };
    for (const auto& c : tfrs) {
        EXPECT_EQ(TfrTypeStyle::color(c.type), QColor::fromRgba(c.color)) << storedText(c.type).toStdString();
        EXPECT_EQ(TfrTypeStyle::icon(c.type), QString::fromLatin1(c.icon));
        // In the loop a note merely has to exist; the exact wording is checked below for the
        // unknown type, whose text the detail sheets display as well.
        EXPECT_FALSE(TfrTypeStyle::note(c.type).isEmpty());
    }
    EXPECT_EQ(TfrTypeStyle::note(TfrType::unknown), QStringLiteral("Check NOTAM text for specific restrictions and requirements."));
    EXPECT_EQ(enumLabel(TfrType::unknown), QStringLiteral("Unknown"));

    // Colours here are not unique per feature: rwy and obst are both 0xFFEF4444, so a colour by
    // itself cannot tell the features apart.
    const struct {
        NotamFeature feature;
        QRgb color;
    } features[] = {
        {NotamFeature::rwy, 0xFFEF4444}, {NotamFeature::twy, 0xFFF97316}, {NotamFeature::apron, 0xFFF59E0B},
        {NotamFeature::ad, 0xFF3B82F6},  {NotamFeature::obst, 0xFFEF4444}, {NotamFeature::nav, 0xFF8B5CF6},
        {NotamFeature::com, 0xFF06B6D4}, {NotamFeature::svc, 0xFF10B981}, {NotamFeature::airspace, 0xFFEC4899},
        {NotamFeature::unknown, 0xFF6B7280},
    };
    for (const auto& c : features) {
        EXPECT_EQ(NotamFeatureStyle::color(c.feature), QColor::fromRgba(c.color)) << storedText(c.feature).toStdString();
    }
    EXPECT_NE(NotamFeatureStyle::icon(NotamFeature::rwy), NotamFeatureStyle::icon(NotamFeature::obst)); // same colour, other icon
}

} // namespace
} // namespace qm
