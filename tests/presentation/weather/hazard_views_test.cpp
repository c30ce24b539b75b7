/*
 * Builds the SIGMET, pilot report and TFR widgets from hand-made records and reads back what they
 * show. The hazard helpers find child widgets by object name and return their text, colour or
 * icon, so renaming an object in a widget breaks these tests. viewSigmet and viewTfr supply base
 * records placed around the fixed time kViewsNow, which is also handed to the sheets and cards,
 * keeping results independent of the real clock. Qt needs a QApplication to exist before any of
 * these widgets is created.
 */
#include "presentation/tfr/tfr_detail_sheet.h"
#include "presentation/weather/pirep_detail_sheet.h"
#include "presentation/weather/pirep_overlay_marker.h"
#include "presentation/weather/sigmet_card.h"
#include "presentation/weather/sigmet_detail_sheet.h"
#include "presentation/weather/tfr_detail_sheet.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace qm {
namespace {

// 16:00 UTC. Validity periods and report ages below are set relative to this moment, so moving it
// also changes expected texts such as "1535Z (25 min ago)".
const QDateTime kViewsNow = QDateTime(QDate(2025, 3, 1), QTime(16, 0), Qt::UTC);

// A label that cannot be found yields "<missing name>" instead of an empty string. That keeps an
// absent label apart from one that is present but blank, a difference the last TFR test relies on.
// The search covers nested children too, and matches QLabel objects only.
QString hazardLabelText(const QWidget& root, const char* name)
{
    const auto* label = root.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QString::fromLatin1(name));
}

// Accepts any widget type, since rows may be containers and not labels. It tests for existence,
// not visibility: a hidden child still counts as present.
bool hazardHasChild(const QWidget& root, const char* name) { return root.findChild<QWidget*>(QString::fromLatin1(name)) != nullptr; }

// Reads the "color" property. A missing widget or property gives an invalid QColor, which equals
// none of the expected colours, so the comparison fails instead of crashing.
QColor hazardColorOf(const QWidget& root, const char* name)
{
    const auto* widget = root.findChild<QWidget*>(QString::fromLatin1(name));
    return widget ? widget->property("color").value<QColor>() : QColor();
}

// Returns a null string when the widget or its property is missing. QString treats null and empty
// as equal, so compare the result with a non-empty icon name.
QString hazardIconOf(const QWidget& root, const char* name)
{
    const auto* widget = root.findChild<QWidget*>(QString::fromLatin1(name));
    return widget ? widget->property("icon").toString() : QString();
}

// Valid from 15:00 to 18:55 UTC, so it is in force at kViewsNow. Altitudes, area, FIR, movement
// and raw text are not set here; tests add the ones they need.
Sigmet viewSigmet(const char* hazard, const char* type = "AIRMET")
{
    Sigmet s;
    s.hazard = QString::fromLatin1(hazard);
    s.sigmetType = QString::fromLatin1(type);
    s.validFrom = kViewsNow.addSecs(-3600);
    s.validTo = QDateTime(QDate(2025, 3, 1), QTime(18, 55), Qt::UTC);
    return s;
}

// Guards against merging the two rule sets. For MT_OBSC the card falls back to grey with
// "warning_amber", while the sheet shows brown "terrain". MTN OBSCN keeps the card's grey but gets
// "visibility_off", so the card picks colour and icon by separate rules. The sheet columns match
// the values expected from SigmetColors in hazard_styles_test.cpp.
TEST(SigmetCardTest, CardUsesItsOwnHazardRulesAndTheSheetTheCommonOnes)
{
    const struct {
        const char* hazard;
        QRgb cardColor;
        const char* cardIcon;
        QRgb sheetColor;
        const char* sheetIcon;
        const char* sheetName;
    } cases[] = {
        {"SEV_ICE", 0xFFFBBF24, "ac_unit", 0xFF00BCD4, "ac_unit", "Icing"},
        {"VA", 0xFF94A3B8, "warning_amber", 0xFF607D8B, "volcano", "Volcanic Ash"},
        {"MT_OBSC", 0xFF94A3B8, "warning_amber", 0xFF795548, "terrain", "Mountain Obscuration"},
        {"MTN OBSCN", 0xFF94A3B8, "visibility_off", 0xFF795548, "terrain", "Mountain Obscuration"},
        {"TURB-HI", 0xFFFBBF24, "waves", 0xFFFF9800, "air", "High-Level Turbulence"},
        {"IFR", 0xFFEF4444, "visibility_off", 0xFF9E9E9E, "visibility_off", "IFR Conditions"},
    };
    for (const auto& c : cases) {
        // One record feeds both widgets, so any difference in the result comes from their rules
        // and not from the data.
        const Sigmet sigmet = viewSigmet(c.hazard);
        const SigmetCard card(sigmet, kViewsNow);
        // The hazard colour is a property of the card itself, unlike the icon, which is read from
        // a named child.
        EXPECT_EQ(card.property("hazardColor").value<QColor>(), QColor::fromRgba(c.cardColor)) << c.hazard;
        EXPECT_EQ(hazardIconOf(card, "sigmet_card_icon"), QString::fromLatin1(c.cardIcon)) << c.hazard;
        EXPECT_EQ(hazardLabelText(card, "sigmet_card_hazard"), QString::fromLatin1(c.hazard)); // the code, not the name
        const SigmetDetailSheet sheet(sigmet, kViewsNow);
        EXPECT_EQ(sheet.property("hazardColor").value<QColor>(), QColor::fromRgba(c.sheetColor)) << c.hazard;
        EXPECT_EQ(hazardIconOf(sheet, "sigmet_detail_icon"), QString::fromLatin1(c.sheetIcon)) << c.hazard;
        EXPECT_EQ(hazardLabelText(sheet, "sigmet_detail_name"), QString::fromLatin1(c.sheetName));
    }
}

TEST(SigmetCardTest, TypeBadgeChipsAndValidity)
{
    // The type is given in lower case on purpose: the card prints it unchanged yet still colours
    // the badge as a SIGMET, and the sheet shows it in capitals.
    Sigmet sigmet = viewSigmet("CONVECTIVE", "sigmet");
    sigmet.altitudeLowFt = 0;
    sigmet.altitudeHighFt = 12000;
    sigmet.areaId = QStringLiteral("12C");
    const SigmetCard card(sigmet, kViewsNow);
    EXPECT_EQ(hazardLabelText(card, "sigmet_card_type"), QStringLiteral("sigmet")); // as received
    EXPECT_EQ(hazardColorOf(card, "sigmet_card_type"), QColor::fromRgba(0xFFEF4444));
    // A lower limit of 0 is written as SFC, and the upper one in hundreds of feet: 12000 / 100
    // gives FL120.
    EXPECT_EQ(hazardLabelText(card, "sigmet_card_altitude_text"), QStringLiteral("SFC-FL120"));
    EXPECT_EQ(hazardLabelText(card, "sigmet_card_area_text"), QStringLiteral("12C"));
    EXPECT_EQ(hazardLabelText(card, "sigmet_card_valid_until"), QStringLiteral("Valid until 1855Z"));
    EXPECT_EQ(hazardColorOf(card, "sigmet_card_valid_until"), QColor::fromRgba(0xFF64748B));
    const SigmetDetailSheet sheet(sigmet, kViewsNow);
    EXPECT_EQ(hazardLabelText(sheet, "sigmet_detail_type"), QStringLiteral("SIGMET"));
    EXPECT_EQ(hazardLabelText(sheet, "sigmet_detail_caption"), QStringLiteral("SIGNIFICANT METEOROLOGICAL INFORMATION"));
    EXPECT_EQ(hazardLabelText(sheet, "sigmet_detail_status"), QStringLiteral("CURRENTLY VALID"));

    // Not valid at exactly its start, nor after its end: red line, "EXPIRED/UPCOMING".
    for (const QDateTime& when : {sigmet.validFrom, sigmet.validTo.addSecs(60)}) {
        // The loop runs with 15:00, the start itself, and 18:56, one minute past the end. The
        // record stays the same and just the time passed in changes.
        const SigmetCard late(sigmet, when);
        EXPECT_EQ(hazardColorOf(late, "sigmet_card_valid_until"), QColor::fromRgba(0xFFEF4444));
        const SigmetDetailSheet lateSheet(sigmet, when);
        EXPECT_EQ(hazardLabelText(lateSheet, "sigmet_detail_status"), QStringLiteral("EXPIRED/UPCOMING"));
    }

    // With no optional fields set, the rows for altitude, area, movement and raw text must not be
    // created at all, rather than appear empty. The unknown hazard on an AIRMET also shows that
    // the sheet uses the amber fallback and not the red one for SIGMETs.
    const Sigmet bare = viewSigmet("UNKNOWN");
    const SigmetCard bareCard(bare, kViewsNow);
    EXPECT_FALSE(hazardHasChild(bareCard, "sigmet_card_altitude"));
    EXPECT_FALSE(hazardHasChild(bareCard, "sigmet_card_area"));
    EXPECT_EQ(hazardColorOf(bareCard, "sigmet_card_type"), QColor::fromRgba(0xFFFBBF24));
    const SigmetDetailSheet bareSheet(bare, kViewsNow);
    EXPECT_EQ(bareSheet.property("hazardColor").value<QColor>(), QColor::fromRgba(0xFFFFC107));
    EXPECT_FALSE(hazardHasChild(bareSheet, "sigmet_detail_altitudes"));
    EXPECT_FALSE(hazardHasChild(bareSheet, "sigmet_detail_area"));
    EXPECT_FALSE(hazardHasChild(bareSheet, "sigmet_detail_movement"));
    EXPECT_FALSE(hazardHasChild(bareSheet, "sigmet_detail_raw"));
    EXPECT_EQ(hazardLabelText(bareSheet, "sigmet_detail_note_text"),
              QStringLiteral("AIRMETs warn of weather hazardous to light aircraft. Check SIGMET for more severe conditions."));
}

TEST(SigmetDetailSheetTest, AreaMovementAndAltitudeRows)
{
    Sigmet sigmet = viewSigmet("TURB-HI", "SIGMET");
    sigmet.fir = QStringLiteral("KZDV");
    sigmet.altitudeLowFt = 18000;
    sigmet.altitudeHighFt = 24000;
    sigmet.movementDirDegrees = 240;
    sigmet.movementSpeedKt = 25;
    sigmet.rawText = QStringLiteral("SIGMET NOVEMBER 3 VALID UNTIL 011855");
    SigmetDetailSheet sheet(sigmet, kViewsNow);
    // Without an area id the FIR stands alone, with no separator in front. Once areaId is set
    // below, a second sheet joins the two as "N3 / KZDV".
    EXPECT_EQ(hazardLabelText(sheet, "sigmet_detail_area"), QStringLiteral("KZDV")); // the FIR alone
    EXPECT_EQ(hazardLabelText(sheet, "sigmet_detail_altitudes_value"), QStringLiteral("FL180-FL240"));
    EXPECT_EQ(hazardLabelText(sheet, "sigmet_detail_movement_value"), QStringLiteral("Moving 240\u00B0 at 25 kt"));
    // The raw text is compared through the label's "plainText" property, not through its displayed
    // text. The result of findChild is used directly, so the label has to exist for this line to
    // run.
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("sigmet_detail_raw"))->property("plainText").toString(), sigmet.rawText);
    sigmet.areaId = QStringLiteral("N3");
    const SigmetDetailSheet both(sigmet, kViewsNow);
    EXPECT_EQ(hazardLabelText(both, "sigmet_detail_area"), QStringLiteral("N3 / KZDV"));
}

// Feet are divided by 100 and rounded to the nearest whole number, with halves going up: 8450
// gives 84.5 and so "85", while 8449 gives "84". Low values get no leading zero, so 500 is "5",
// and an unknown altitude gives an empty label.
TEST(PirepOverlayMarkerTest, AltitudeInHundredsAndOneCallPerTap)
{
    Pirep pirep;
    pirep.receiptTime = kViewsNow;
    const struct {
        std::optional<int> feet;
        const char* label;
    } cases[] = {{8500, "85"}, {8450, "85"}, {8449, "84"}, {500, "5"}, {std::nullopt, ""}};
    for (const auto& c : cases) {
        pirep.altitudeFt = c.feet;
        EXPECT_EQ(PirepOverlayMarker::altitudeLabel(pirep), QString::fromLatin1(c.label));
    }
    int taps = 0;
    // The callback holds a reference to taps, so the counter is declared first and outlives the
    // marker. After the loop's last row the report has no altitude, which means the marker tapped
    // here has an empty label.
    PirepOverlayMarker marker(pirep, [&taps] { ++taps; });
    marker.show();
    // The point is the middle of the 32 by 38 size that mapMarker reports below: 32 / 2 = 16 and
    // 38 / 2 = 19.
    QTest::mouseClick(&marker, Qt::LeftButton, {}, QPoint(16, 19));
    EXPECT_EQ(taps, 1);
    const MapMarker onMap = PirepOverlayMarker::mapMarker(pirep, QStringLiteral("pirep_0"), {});
    EXPECT_EQ(onMap.size, QSizeF(32, 38));
    EXPECT_EQ(onMap.position, (LatLng{0.0, 0.0})); // a report without a position stands at 0, 0
}

// Age is counted in whole minutes and shown as hours from 60 on, with the remainder dropped: 119
// min 59 s is 119 minutes and so "1 hr ago". The colour changes one step later than the text, as
// exactly 60 minutes is still grey and 61 is amber. A time in the future gives a negative age and
// stays grey.
TEST(PirepDetailSheetTest, AgeAltitudeAndSkyTexts)
{
    Pirep pirep;
    pirep.receiptTime = kViewsNow.addSecs(-5 * 3600); // the observation time wins
    const struct {
        // Subtracted from kViewsNow, so the row with -3 * 60 lies three minutes in the future. The
        // receipt time is five hours old and would show up as a wrong age if it were used.
        qint64 secondsAgo;
        const char* text;
        QRgb color;
    } ages[] = {
        {59 * 60, "59 min ago", 0xFF94A3B8},   {60 * 60, "1 hr ago", 0xFF94A3B8}, {61 * 60, "1 hr ago", 0xFFFBBF24},
        {119 * 60 + 59, "1 hr ago", 0xFFFBBF24}, {-3 * 60, "-3 min ago", 0xFF94A3B8}, {30, "0 min ago", 0xFF94A3B8},
    };
    for (const auto& c : ages) {
        pirep.observationTime = kViewsNow.addSecs(-c.secondsAgo);
        EXPECT_EQ(PirepDetailSheet::ageText(pirep, kViewsNow), QString::fromLatin1(c.text)) << c.secondsAgo;
        EXPECT_EQ(PirepDetailSheet::ageColor(pirep, kViewsNow), QColor::fromRgba(c.color)) << c.secondsAgo;
    }
    pirep.observationTime = QDateTime(QDate(2025, 3, 1), QTime(15, 35), Qt::UTC);
    EXPECT_EQ(PirepDetailSheet::timeLine(pirep, kViewsNow), QStringLiteral("1535Z (25 min ago)"));

    // Below 1000 the number is shown as it is; from 1000 on it is in thousands with at most one
    // decimal. 1050 is 1.05 and rounds to "1.1k", 12345 becomes "12.3k", and whole thousands drop
    // the decimal, as in "24k".
    const std::pair<int, const char*> heights[] = {{800, "800"}, {999, "999"}, {1000, "1k"}, {1050, "1.1k"},
                                                   {3500, "3.5k"}, {12345, "12.3k"}, {24000, "24k"}};
    for (const auto& [feet, text] : heights) {
        EXPECT_EQ(PirepDetailSheet::altitudeText(feet), QString::fromLatin1(text)) << feet;
    }
    // An open top is marked with a plus sign and an open base reads SFC. With neither limit the
    // text is empty and does not fall back to a bare unit.
    EXPECT_EQ(PirepDetailSheet::bandText(5000, 8000), QStringLiteral("5k-8k ft"));
    EXPECT_EQ(PirepDetailSheet::bandText(3000, std::nullopt), QStringLiteral("3k ft+"));
    EXPECT_EQ(PirepDetailSheet::bandText(std::nullopt, 8000), QStringLiteral("SFC-8k ft"));
    EXPECT_EQ(PirepDetailSheet::bandText(std::nullopt, std::nullopt), QString());
    // A whole value keeps one decimal, while 0.25 keeps two, since rounding it to one would lose
    // the quarter mile.
    EXPECT_EQ(PirepDetailSheet::visibilityText(5), QStringLiteral("5.0 SM"));
    EXPECT_EQ(PirepDetailSheet::visibilityText(0.25), QStringLiteral("0.25 SM"));

    // The same report is altered step by step, so the order of these lines matters. The ceiling is
    // printed in full feet and not in thousands, a missing cover becomes "---", and a missing
    // ceiling leaves just the cover.
    Pirep sky;
    sky.skyCover = QStringLiteral("BKN");
    sky.ceilingFt = 2500;
    EXPECT_EQ(PirepDetailSheet::skyText(sky), QStringLiteral("BKN 2500 ft"));
    sky.skyCover.reset();
    sky.ceilingFt = 800;
    EXPECT_EQ(PirepDetailSheet::skyText(sky), QStringLiteral("--- 800 ft"));
    sky.skyCover = QStringLiteral("OVC");
    sky.ceilingFt.reset();
    EXPECT_EQ(PirepDetailSheet::skyText(sky), QStringLiteral("OVC"));
}

TEST(PirepDetailSheetTest, UrgentReportWithSevereTurbulenceAndARoutineBareOne)
{
    Pirep urgent;
    urgent.receiptTime = kViewsNow.addSecs(-600);
    urgent.reportType = QStringLiteral("UUA");
    urgent.altitudeFt = 8500;
    urgent.aircraftType = QStringLiteral("B738");
    urgent.turbulenceIntensity = QStringLiteral("SEV");
    urgent.turbulenceBaseFt = 5000;
    urgent.turbulenceTopFt = 8000;
    urgent.icingIntensity = QStringLiteral("LGT");
    urgent.icingBaseFt = 3000;
    urgent.rawText = QStringLiteral("DEN UUA /OV DEN /TM 1550 /FL085 /TP B738 /TB SEV");
    PirepDetailSheet sheet(urgent, kViewsNow);
    EXPECT_EQ(sheet.property("accentColor").value<QColor>(), QColor::fromRgba(0xFFEF4444));
    // Severe turbulence and an urgent report type share the red 0xFFEF4444, so the accent colour
    // alone would not show which one was chosen. The "air" icon does: a choice by report type
    // would give "flight".
    EXPECT_EQ(hazardIconOf(sheet, "pirep_detail_icon"), QStringLiteral("air"));
    EXPECT_EQ(hazardLabelText(sheet, "pirep_detail_title"), QStringLiteral("URGENT PIREP"));
    EXPECT_EQ(hazardLabelText(sheet, "pirep_detail_type"), QStringLiteral("UUA"));
    EXPECT_EQ(hazardColorOf(sheet, "pirep_detail_type"), QColor::fromRgba(0xFFEF4444));
    EXPECT_EQ(hazardLabelText(sheet, "pirep_detail_altitude_value"), QStringLiteral("8.5k ft"));
    EXPECT_EQ(hazardLabelText(sheet, "pirep_detail_aircraft_value"), QStringLiteral("B738"));
    EXPECT_EQ(hazardLabelText(sheet, "pirep_detail_turbulence_intensity"), QStringLiteral("SEV"));
    EXPECT_EQ(hazardLabelText(sheet, "pirep_detail_turbulence_band"), QStringLiteral("5k-8k ft"));
    EXPECT_EQ(hazardColorOf(sheet, "pirep_detail_icing"), QColor::fromRgba(0xFF4DD0E1));
    // The report has an icing base of 3000 ft and no top, hence the open band; the turbulence
    // above has both limits.
    EXPECT_EQ(hazardLabelText(sheet, "pirep_detail_icing_band"), QStringLiteral("3k ft+"));
    EXPECT_EQ(hazardLabelText(sheet, "pirep_detail_raw"), urgent.rawText);
    // The spy has to be created before the click, because it records just the signals emitted
    // after it is attached.
    QSignalSpy closing(&sheet, &PirepDetailSheet::closeRequested);
    sheet.findChild<QToolButton*>(QStringLiteral("pirep_detail_close"))->click();
    EXPECT_EQ(closing.count(), 1);

    // Holds nothing but a receipt time. Altitude and aircraft keep their rows and read "Unknown",
    // while the condition rows disappear. The raw row also stays although no raw text was set,
    // unlike on the SIGMET sheet.
    Pirep routine;
    routine.receiptTime = kViewsNow.addSecs(-600);
    const PirepDetailSheet bare(routine, kViewsNow);
    EXPECT_EQ(hazardIconOf(bare, "pirep_detail_icon"), QStringLiteral("flight"));
    EXPECT_EQ(hazardLabelText(bare, "pirep_detail_title"), QStringLiteral("PIREP"));
    EXPECT_EQ(hazardColorOf(bare, "pirep_detail_type"), QColor::fromRgba(0xFF94A3B8));
    EXPECT_EQ(hazardLabelText(bare, "pirep_detail_altitude_value"), QStringLiteral("Unknown"));
    EXPECT_EQ(hazardLabelText(bare, "pirep_detail_aircraft_value"), QStringLiteral("Unknown"));
    for (const char* absent : {"pirep_detail_turbulence", "pirep_detail_icing", "pirep_detail_visibility", "pirep_detail_sky", "pirep_detail_weather"}) {
        EXPECT_FALSE(hazardHasChild(bare, absent)) << absent;
    }
    EXPECT_TRUE(hazardHasChild(bare, "pirep_detail_raw"));

    // A report of no turbulence is still information: NEG gets its own row in green, whereas an
    // unset intensity gets no row.
    Pirep negative = routine;
    negative.turbulenceIntensity = QStringLiteral("NEG");
    const PirepDetailSheet neg(negative, kViewsNow);
    EXPECT_EQ(hazardLabelText(neg, "pirep_detail_turbulence_intensity"), QStringLiteral("NEG"));
    EXPECT_EQ(hazardColorOf(neg, "pirep_detail_turbulence"), QColor::fromRgba(0xFF22C55E));
}

// In force from 15:00 to 17:00 UTC, with kViewsNow in the middle. It sets an upper altitude and no
// lower one, which the sheets show as "SFC - 3000'". Radius, city, state and description are left
// to the tests.
Tfr viewTfr(TfrType type)
{
    Tfr tfr;
    tfr.notamNumber = QStringLiteral("5/1234");
    tfr.facility = QStringLiteral("ZDV");
    tfr.tfrType = type;
    tfr.effectiveDate = kViewsNow.addSecs(-3600);
    tfr.expireDate = kViewsNow.addSecs(3600);
    tfr.altitudeHighFt = 3000;
    return tfr;
}

// Two classes share the name TfrDetailSheet, one of them in the briefing namespace. They use the
// same object names for common rows, so the helpers read either one. The first takes distance
// units; the second takes a host name for its warning and shows the radius in nautical miles.
TEST(TfrDetailSheetTest, RadiusUnitsStatusAndTypeInBothVariants)
{
    Tfr tfr = viewTfr(TfrType::unknown);
    tfr.radiusNm = 3.0;
    tfr.city = QStringLiteral("Denver");
    tfr.state = QStringLiteral("CO");
    tfr.description = QStringLiteral("Stadium event");
    const TfrDetailSheet map(tfr, kViewsNow, DistanceUnits::km);
    const briefing::TfrDetailSheet brief(tfr, kViewsNow, QStringLiteral("www.1800wxbrief.com"));
    // One nautical mile is 1.852 km, so 3.0 gives 5.556 and is shown as 5.6. The same factor turns
    // 12 into 22.2 below, and 1.1508 statute miles per nautical mile gives 13.8.
    EXPECT_EQ(hazardLabelText(map, "tfr_detail_radius_value"), QStringLiteral("5.6 KM"));
    EXPECT_EQ(hazardLabelText(brief, "tfr_detail_radius_value"), QStringLiteral("3.0 NM"));
    EXPECT_EQ(TfrDetailSheet::radiusText(12, DistanceUnits::nm), QStringLiteral("12.0 NM"));
    EXPECT_EQ(TfrDetailSheet::radiusText(12, DistanceUnits::sm), QStringLiteral("13.8 MI"));
    EXPECT_EQ(TfrDetailSheet::radiusText(12, DistanceUnits::km), QStringLiteral("22.2 KM"));
    // The casts give both pointers one common type, without which the braced list could not be
    // deduced.
    for (const QWidget* sheet : {static_cast<const QWidget*>(&map), static_cast<const QWidget*>(&brief)}) {
        EXPECT_EQ(hazardLabelText(*sheet, "tfr_detail_type"), QStringLiteral("Unknown"));
        EXPECT_EQ(hazardColorOf(*sheet, "tfr_detail_type"), QColor::fromRgba(0xFFDC143C));
        EXPECT_EQ(hazardLabelText(*sheet, "tfr_detail_altitudes_value"), QStringLiteral("SFC - 3000'"));
        EXPECT_EQ(hazardLabelText(*sheet, "tfr_detail_description"), QStringLiteral("Stadium event"));
    }
    EXPECT_EQ(hazardLabelText(map, "tfr_detail_line_0"), QStringLiteral("Denver, CO"));
    EXPECT_EQ(hazardLabelText(map, "tfr_detail_line_1"), QStringLiteral("Check NOTAM text for specific restrictions and requirements."));
    EXPECT_EQ(hazardLabelText(map, "tfr_detail_notam_value"), QStringLiteral("5/1234"));
    EXPECT_EQ(hazardLabelText(map, "tfr_detail_warning_text"), QStringLiteral("Always verify TFR details with official FAA NOTAMs before flight."));
    EXPECT_EQ(hazardLabelText(brief, "tfr_detail_line_0"), QStringLiteral("5/1234"));
    EXPECT_EQ(hazardLabelText(brief, "tfr_detail_line_1"), QStringLiteral("Denver, CO"));
    EXPECT_EQ(hazardLabelText(brief, "tfr_detail_note_text"), QStringLiteral("Check NOTAM text for specific restrictions and requirements."));
    EXPECT_EQ(hazardLabelText(brief, "tfr_detail_warning_text"),
              QStringLiteral("Always verify TFR details with official sources (www.1800wxbrief.com). Violation may result in enforcement action."));

    // Both ends are exclusive: at 15:00 sharp the restriction is still UPCOMING, and at 17:00
    // sharp it is already EXPIRED. The record stays unchanged while the time handed to the sheets
    // varies.
    const struct {
        QDateTime now;
        const char* text;
        QRgb color;
    } statuses[] = {
        {kViewsNow, "ACTIVE", 0xFFF44336},
        {tfr.effectiveDate, "UPCOMING", 0xFFFF9800}, // not active at exactly its start
        {tfr.effectiveDate.addSecs(-60), "UPCOMING", 0xFFFF9800},
        {tfr.expireDate, "EXPIRED", 0xFF94A3B8},
        {tfr.expireDate.addDays(3), "EXPIRED", 0xFF94A3B8},
    };
    for (const auto& c : statuses) {
        const TfrDetailSheet sheet(tfr, c.now, DistanceUnits::nm);
        EXPECT_EQ(hazardLabelText(sheet, "tfr_detail_status"), QString::fromLatin1(c.text)) << c.now.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(hazardColorOf(sheet, "tfr_detail_status"), QColor::fromRgba(c.color));
        // The briefing sheet has to reach the same status for each of these times; the host text
        // plays no part in it.
        const briefing::TfrDetailSheet other(tfr, c.now, QStringLiteral("host"));
        EXPECT_EQ(hazardLabelText(other, "tfr_detail_status"), QString::fromLatin1(c.text));
    }
}

TEST(TfrDetailSheetTest, MissingRadiusPlaceAndDescriptionLeaveTheirRowsOut)
{
    Tfr tfr = viewTfr(TfrType::specialEvents);
    // viewTfr fills in a facility, so it is cleared here. As no city or state is set either, the
    // record is left without any place text.
    tfr.facility = QString();
    tfr.description = QString();
    const TfrDetailSheet map(tfr, kViewsNow, DistanceUnits::nm);
    const briefing::TfrDetailSheet brief(tfr, kViewsNow, QStringLiteral("host"));
    EXPECT_FALSE(hazardHasChild(map, "tfr_detail_radius"));
    EXPECT_FALSE(hazardHasChild(brief, "tfr_detail_radius"));
    EXPECT_FALSE(hazardHasChild(map, "tfr_detail_description"));
    EXPECT_FALSE(hazardHasChild(brief, "tfr_detail_description"));
    // Comparing with an empty string also proves that the label exists, because hazardLabelText
    // would return "<missing ...>" for an absent one.
    EXPECT_EQ(hazardLabelText(map, "tfr_detail_line_0"), QString()); // the empty location line stays
    EXPECT_EQ(hazardLabelText(brief, "tfr_detail_line_0"), QStringLiteral("5/1234"));
    EXPECT_FALSE(hazardHasChild(brief, "tfr_detail_line_1"));          // the empty location is left out
}

} // namespace
} // namespace qm
