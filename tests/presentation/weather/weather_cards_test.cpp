/*
 * Checks what the weather cards, badges, map markers and wind barbs show for given reports. Most
 * rules are static functions fed with values on and just beside their thresholds; a few widgets
 * are then built and their labels looked up by object name. Texts are often rounded while colours
 * follow the unrounded value, so the two can seem to disagree. Ages and the current TAF period
 * depend on a manual clock that is handed in.
 */
#include "presentation/weather/flight_category_badge.h"
#include "presentation/weather/metar_card.h"
#include "presentation/weather/metar_overlay_marker.h"
#include "presentation/weather/taf_card.h"
#include "presentation/weather/wind_barb_painter.h"
#include "presentation/weather/winds_aloft_card.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace qm {
namespace {

constexpr qint64 kCardsNowMs = 1'751'652'000'000; // 2025-07-04 18:00 UTC

// Observed seven minutes before the test clock, 17:53, as in the raw text. The cloud list is left
// unset although the raw text names layers, so a test that needs a ceiling adds its own.
Metar cardMetar()
{
    Metar m;
    m.stationId = QStringLiteral("KSEA");
    m.rawText = QStringLiteral("METAR KSEA 041753Z 18008KT 10SM FEW050 BKN030 22/12 A3001");
    m.observationTime = QDateTime::fromMSecsSinceEpoch(kCardsNowMs - 7 * 60'000, Qt::UTC);
    m.tempC = 22;
    m.dewpointC = 12;
    m.windDirDegrees = 180;
    m.windSpeedKt = 8;
    m.visibilityMi = 10;
    m.altimeterInHg = 30.01;
    return m;
}

TEST(MetarCardTexts, VisibilityAndAltimeterAsTheCardWritesThem)
{
    // Below one mile the text is a fraction, so 0.95 stays "3/4" and does not round up to 1. The
    // plus sign goes by the value itself: 9.6 rounds to a plain "10 SM", and only 10 gives "10+
    // SM".
    const struct {
        std::optional<double> value;
        const char* visibility;
    } visibilities[] = {{0.3, "1/4 SM"}, {0.45, "1/2 SM"}, {0.95, "3/4 SM"}, {9.6, "10 SM"}, {10, "10+ SM"},
                        {0.1, "1/8 SM"}, {1.5, "2 SM"},    {std::nullopt, "--"}};
    for (const auto& c : visibilities) {
        EXPECT_EQ(MetarCard::visibilityText(c.value), QString::fromLatin1(c.visibility)) << c.value.value_or(-1);
    }
    // Large values are taken as hectopascals: 1013.2 / 33.8639 = 29.92 inches. 850 is printed
    // unchanged, so the switch lies somewhere above it.
    const struct {
        std::optional<double> value;
        const char* altimeter;
    } altimeters[] = {{1013.2, "29.92\""}, {29.921, "29.92\""}, {33.1, "33.10\""}, {850, "850.00\""}, {std::nullopt, "--"}};
    for (const auto& c : altimeters) {
        EXPECT_EQ(MetarCard::altimeterText(c.value), QString::fromLatin1(c.altimeter)) << c.value.value_or(-1);
    }
}

TEST(MetarCardTexts, AgeTurnsAmberAfterSixtyMinutesAndIconsFollowTheirRules)
{
    ManualClock clock(kCardsNowMs);
    Metar m = cardMetar();
    // Exactly 60 minutes old keeps the normal grey; 61 minutes is amber.
    m.observationTime = QDateTime::fromMSecsSinceEpoch(kCardsNowMs - 60 * 60'000, Qt::UTC);
    EXPECT_EQ(MetarCard::ageColor(m, clock), QColor::fromRgba(0xFF64748B));
    m.observationTime = QDateTime::fromMSecsSinceEpoch(kCardsNowMs - 61 * 60'000, Qt::UTC);
    EXPECT_EQ(MetarCard::ageColor(m, clock), QColor::fromRgba(0xFFFBBF24));

    // Precedence counts, not list order: TS wins although RA stands first, and rain wins over snow
    // in the combined "-RASN". With no weather and no clouds the sun is left.
    const struct {
        QStringList wx;
        const char* icon;
    } icons[] = {{{QStringLiteral("RA"), QStringLiteral("TS")}, "thunderstorm"},
                 {{QStringLiteral("-RASN")}, "water_drop"},
                 {{QStringLiteral("BR")}, "blur_on"},
                 {{}, "wb_sunny"}};
    for (const auto& c : icons) {
        Metar w = cardMetar();
        w.clouds.clear();
        w.weatherPhenomena = c.wx;
        EXPECT_EQ(MetarCard::weatherIcon(w).name, QString::fromLatin1(c.icon)) << c.wx.join(' ').toStdString();
    }
}

TEST(MetarCardView, ShowsTheComputedCategoryAndTheCeilingOnlyWithOne)
{
    ManualClock clock(kCardsNowMs);
    Metar m = cardMetar();
    m.flightCategory = FlightCategory::mvfr; // as reported; the card computes VFR
    // FEW at 1500 ft and SCT at 4000 ft are not ceilings, so the computed category is VFR and the
    // ceiling label is not created at all.
    m.clouds = {CloudLayer{QStringLiteral("FEW"), 1500, std::nullopt}, CloudLayer{QStringLiteral("SCT"), 4000, std::nullopt}};
    MetarCard plain(m, {}, clock, {}, false);
    auto* badge = plain.findChild<FlightCategoryBadge*>(QStringLiteral("metar_card_badge"));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->text(), QStringLiteral("VFR"));
    EXPECT_EQ(plain.findChild<QLabel*>(QStringLiteral("metar_card_ceiling")), nullptr);

    // A broken layer is a ceiling, so the label appears. In the layer list heights are hundreds of
    // feet padded to three digits, 3000 as 030, and 22 °C is 71.6 °F, shown as 72.
    m.clouds.push_back(CloudLayer{QStringLiteral("BKN"), 3000, std::nullopt});
    int taps = 0;
    MetarCard ceiling(m, {AltitudeUnits::ft, TemperatureUnits::f, TimeDisplay::zulu}, clock, [&taps] { ++taps; }, true);
    EXPECT_EQ(ceiling.findChild<QLabel*>(QStringLiteral("metar_card_ceiling"))->text(), QStringLiteral("Ceiling 3000 ft"));
    EXPECT_EQ(ceiling.findChild<QLabel*>(QStringLiteral("metar_card_layers"))->text(), QStringLiteral("FEW015 SCT040 BKN030"));
    EXPECT_EQ(ceiling.findChild<QLabel*>(QStringLiteral("metar_card_temp_value"))->text(), QStringLiteral("72°F"));
    EXPECT_NE(ceiling.findChild<QLabel*>(QStringLiteral("metar_card_raw")), nullptr);
    // The click goes to the widget's centre by default, so the card is given a real size first.
    ceiling.resize(400, 200);
    QTest::mouseClick(&ceiling, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
}

// The upper-cased text must match as a whole: "mvfr" gets its colour, but "VFR+" gets the same
// fallback grey as "N/A" and an empty text.
TEST(FlightCategoryBadgeView, ColoursByTheWholeUpperCasedText)
{
    const struct {
        const char* text;
        QRgb color;
    } cases[] = {{"mvfr", 0xFF3B82F6}, {"LIFR", 0xFFD946EF}, {"N/A", 0xFF94A3B8}, {"", 0xFF94A3B8}, {"VFR+", 0xFF94A3B8}};
    for (const auto& c : cases) {
        FlightCategoryBadge badge(QString::fromLatin1(c.text), FlightCategoryBadgeSize::small);
        EXPECT_EQ(badge.color(), QColor::fromRgba(c.color)) << c.text;
        EXPECT_EQ(badge.text(), QString::fromLatin1(c.text).toUpper());
    }
}

TEST(MetarOverlayMarkerRules, PillsFollowTheirThresholds)
{
    // Starts from a report without clouds, applies one change and resolves the pill. The change
    // runs after the clearing, so it can put its own layer in. The result is empty when the report
    // lacks the value.
    const auto pill = [](auto change, MetarOverlayType type, TemperatureUnits units = TemperatureUnits::c) {
        Metar m = cardMetar();
        m.clouds.clear();
        change(m);
        return MetarOverlayMarker::resolveTextAndColor(m, type, units);
    };
    using P = MetarOverlayMarker::Pill;
    const auto c = [](QRgb rgb) { return QColor::fromRgba(rgb); };
    // The inner lambda copies ft, because it is used after the outer call has returned.
    const auto ceiling = [](int ft) { return [ft](Metar& m) { m.clouds = {CloudLayer{QStringLiteral("BKN"), ft, std::nullopt}}; }; };
    EXPECT_EQ(pill(ceiling(3000), MetarOverlayType::ceilings), (P{QStringLiteral("030"), c(0xFF22C55E)}));
    // 2999 ft rounds to the same "030" as 3000 ft but is already blue: the colour is chosen from
    // the feet, not from the text.
    EXPECT_EQ(pill(ceiling(2999), MetarOverlayType::ceilings), (P{QStringLiteral("030"), c(0xFF3B82F6)}));
    EXPECT_EQ(pill(ceiling(800), MetarOverlayType::ceilings), (P{QStringLiteral("008"), c(0xFFEF4444)}));
    EXPECT_EQ(pill([](Metar&) {}, MetarOverlayType::ceilings), (P{QStringLiteral("CLR"), c(0xFF64748B)}));
    Metar dot = cardMetar();
    dot.clouds = {CloudLayer{QStringLiteral("BKN"), 3000, std::nullopt}};
    // The two limits differ at exactly 3000 ft: the pill counts it as green, the flight category
    // as MVFR. Moving one to match the other breaks an expectation here.
    EXPECT_EQ(dot.calculatedFlightCategory(), FlightCategory::mvfr) << "the dot beside a green 030 pill is MVFR";

    // Fractions go up to the next quarter, so 0.3 is "½" here while the METAR card writes "1/4 SM"
    // for it. From one mile on the value is rounded, 1.4 to "1".
    const struct {
        double v;
        const char* text;
        QRgb color;
    } vis[] = {{0.25, "¼", 0xFFD946EF}, {0.3, "½", 0xFFD946EF}, {0.5, "½", 0xFFD946EF}, {0.6, "¾", 0xFFD946EF},
               {1.4, "1", 0xFFEF4444},  {5, "5", 0xFF3B82F6},    {6, "6", 0xFF22C55E},    {10, "10", 0xFF22C55E}};
    for (const auto& v : vis) {
        EXPECT_EQ(pill([&](Metar& m) { m.visibilityMi = v.v; }, MetarOverlayType::visibility), (P{QString::fromUtf8(v.text), c(v.color)})) << v.v;
    }
    // Colours use the Celsius value before rounding: 0.1 shows "0°" like 0 but is green. They
    // ignore the display unit too, so -1 °C reads 30.2 °F, shown as "30°", and keeps the freezing
    // colour.
    const struct {
        double t;
        TemperatureUnits units;
        const char* text;
        QRgb color;
    } temps[] = {{0, TemperatureUnits::c, "0°", 0xFF22D3EE},    {0.1, TemperatureUnits::c, "0°", 0xFF22C55E},
                 {30, TemperatureUnits::c, "30°", 0xFFFACC15},  {30.5, TemperatureUnits::c, "31°", 0xFFEF4444},
                 {-1.0, TemperatureUnits::f, "30°", 0xFF22D3EE}};
    for (const auto& t : temps) {
        EXPECT_EQ(pill([&](Metar& m) { m.tempC = t.t; }, MetarOverlayType::temperature, t.units), (P{QString::fromUtf8(t.text), c(t.color)})) << t.t;
    }
    const auto spread = [](Metar& m) {
        m.tempC = 20;
        m.dewpointC = 15;
    };
    EXPECT_EQ(pill(spread, MetarOverlayType::dewPointSpread), (P{QStringLiteral("5°"), c(0xFFFACC15)}));
    // A spread is a difference, so it is scaled by 1.8 without adding 32: 5 becomes 9. The colour
    // stays that of 5 °C.
    EXPECT_EQ(pill(spread, MetarOverlayType::dewPointSpread, TemperatureUnits::f), (P{QStringLiteral("9°"), c(0xFFFACC15)}));
    EXPECT_FALSE(pill([](Metar& m) { m.dewpointC.reset(); }, MetarOverlayType::dewPointSpread));
    EXPECT_FALSE(pill([](Metar& m) { m.visibilityMi.reset(); }, MetarOverlayType::visibility));
}

TEST(MetarOverlayMarkerView, AMissingValueLeavesNoMarkerAndNoTap)
{
    Metar m = cardMetar();
    m.tempC.reset();
    int taps = 0;
    MetarOverlayMarker marker(m, MetarOverlayType::temperature, TemperatureUnits::c, [&taps] { ++taps; });
    EXPECT_EQ(marker.size(), QSize(0, 0));
    EXPECT_FALSE(MetarOverlayMarker::mapMarker(m, MetarOverlayType::temperature, TemperatureUnits::c, {}));
    // Of the two reports only the one with a temperature gets a marker; the other is skipped
    // rather than drawn empty.
    const auto layer = MetarOverlayMarker::mapLayer({m, cardMetar()}, MetarOverlayType::temperature, TemperatureUnits::c, {});
    EXPECT_EQ(layer->markers().size(), 1u);
    // The category dot does not need the temperature, so the same report gives a marker of full
    // size that reacts to a click.
    MetarOverlayMarker dot(m, MetarOverlayType::flightCategories, TemperatureUnits::c, [&taps] { ++taps; });
    EXPECT_EQ(dot.size(), QSize(20, 20));
    QTest::mouseClick(&dot, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
}

TEST(TafCardRules, StartLabelsKeepTheirDistanceAndStopNearTheEnd)
{
    // 20 is too close to the label kept at 0, and 290 leaves only 10 before the end at 300. 60 is
    // far enough from both.
    EXPECT_EQ(TafCard::startLabelPositions({0, 20, 60, 290}, 300), (std::vector<double>{0, 60}));
    EXPECT_EQ(TafCard::formatHour(QDateTime(QDate(2025, 7, 4), QTime(6, 0), Qt::UTC), TimeDisplay::zulu), QStringLiteral("06Z"));
    // Severity is not only a matter of the plus sign: FZDZ, SQ and thunderstorms in the vicinity
    // count without one, while light showers do not.
    const struct {
        const char* wx;
        bool severe;
    } wx[] = {{"+RA", true}, {"FZDZ", true}, {"VCTS", true}, {"SQ", true}, {"-SHRA", false}, {"BR", false}, {"HZ", false}};
    for (const auto& c : wx) {
        EXPECT_EQ(TafCard::isSevereWx(QString::fromLatin1(c.wx)), c.severe) << c.wx;
    }
    ResolvedTafPeriod period;
    // No direction is written as VRB. Further down a speed of 0 gives "Calm", although a direction
    // and the gust of 15 are still set.
    period.windSpeedKt = 5;
    period.windGustKt = 15;
    EXPECT_EQ(TafCard::windText(period), QStringLiteral("VRB@5G15"));
    period.windDirDegrees = 270;
    period.windSpeedKt = 0;
    EXPECT_EQ(TafCard::windText(period), QStringLiteral("Calm"));
    period.clouds = {CloudLayer{QStringLiteral("FEW"), 1500, std::nullopt}, CloudLayer{QStringLiteral("SCT"), 25000, std::nullopt}};
    EXPECT_EQ(TafCard::skyText(period, AltitudeUnits::ft), QStringLiteral("FEW015"));
    // With broken or overcast layers the lowest one is named as the ceiling, here the OVC at 1500
    // ft although it is listed second. Without one, as above, the text is a coded layer such as
    // FEW015.
    period.clouds = {CloudLayer{QStringLiteral("BKN"), 4000, std::nullopt}, CloudLayer{QStringLiteral("OVC"), 1500, std::nullopt}};
    EXPECT_EQ(TafCard::skyText(period, AltitudeUnits::ft), QStringLiteral("OVC 1500 ft"));
    // No change indicator is set, so the chip text comes from the probability alone.
    period.probability = 30;
    EXPECT_EQ(TafCard::overlayChipText(period), QStringLiteral("PROB30"));
}

TEST(TafCardView, SummaryShowsTheOverlayInForceAndTheListMarksNow)
{
    // 21:00Z lies in both forecasts: the base runs from 18:00 to 06:00 and the TEMPO from 20:00 to
    // 23:00. That is why the summary must show an overlay chip.
    ManualClock clock(kCardsNowMs + 3 * 3600'000); // 21:00Z
    const QDateTime from(QDate(2025, 7, 4), QTime(18, 0), Qt::UTC);
    Taf taf;
    taf.stationId = QStringLiteral("KSEA");
    taf.rawText = QStringLiteral("TAF KSEA 041720Z 0418/0518 ...");
    taf.validFrom = from;
    taf.validTo = from.addSecs(24 * 3600);
    TafForecast base;
    base.fromTime = from;
    base.toTime = from.addSecs(12 * 3600);
    base.windDirDegrees = 180;
    base.windSpeedKt = 8;
    base.visibilityMi = 6;
    TafForecast tempo;
    tempo.fromTime = from.addSecs(2 * 3600);
    tempo.toTime = from.addSecs(5 * 3600);
    tempo.changeIndicator = QStringLiteral("TEMPO");
    tempo.visibilityMi = 3;
    taf.forecasts = {base, tempo};
    TafCard card(taf, {}, clock, true, false);
    ASSERT_NE(card.findChild<QWidget*>(QStringLiteral("taf-now-summary")), nullptr);
    auto* overlay = card.findChild<QLabel*>(QStringLiteral("taf-overlay-chip"));
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->text(), QStringLiteral("TEMPO"));
    EXPECT_NE(card.findChild<QWidget*>(QStringLiteral("taf-now-marker")), nullptr);
    // Timeline blocks are named after their start in UTC with milliseconds, so the format is part
    // of what the lookup relies on.
    EXPECT_NE(card.findChild<QWidget*>(QStringLiteral("taf-timeline-base-2025-07-04T18:00:00.000Z")), nullptr);
    EXPECT_NE(card.findChild<QWidget*>(QStringLiteral("taf-timeline-overlay-2025-07-04T20:00:00.000Z")), nullptr);
    EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("taf_card_raw")), nullptr) << "raw text only while expanded";

    card.resize(400, 300);
    QTest::mouseClick(&card, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(card.isExpanded());
    // Looked up after the click, once the card is expanded. Both forecasts cover 21:00, yet only
    // the first row may be marked as current.
    auto* row0 = card.findChild<QWidget*>(QStringLiteral("taf-period-row-0"));
    ASSERT_NE(row0, nullptr);
    EXPECT_TRUE(row0->property("current").toBool());
    EXPECT_NE(row0->findChild<QLabel*>(QStringLiteral("taf-now-chip")), nullptr);
    EXPECT_FALSE(card.findChild<QWidget*>(QStringLiteral("taf-period-row-1"))->property("current").toBool());
    EXPECT_NE(card.findChild<QLabel*>(QStringLiteral("taf_card_raw")), nullptr);
}

// Positions are fractions of the staff, starting at 0.85. A pennant stands for 50 kt and takes
// 0.15, a barb for 10 kt and takes 0.10, and a half barb for 5 kt: 65 kt gives a pennant at 0.85,
// a barb at 0.70 and a half at 0.60.
TEST(WindBarbPainterRules, FeathersFitTheStaff)
{
    using F = std::vector<double>;
    const struct {
        int speed;
        F pennants;
        F barbs;
        std::optional<double> half;
    } cases[] = {
        {3, {}, {}, std::nullopt},
        {5, {}, {}, 0.85},
        {15, {}, {0.85}, 0.75},
        {45, {}, {0.85, 0.75, 0.65, 0.55}, 0.45},
        {65, {0.85}, {0.70}, 0.60},
        {100, {0.85, 0.70}, {}, std::nullopt},
        {145, {0.85, 0.70}, {0.55, 0.45, 0.35, 0.25}, std::nullopt},
        {195, {0.85, 0.70, 0.55}, {0.40, 0.30}, std::nullopt},
        {200, {0.85, 0.70, 0.55, 0.40}, {}, std::nullopt},
        {205, {0.85, 0.70, 0.55, 0.40}, {}, 0.25},
        {215, {0.85, 0.70, 0.55, 0.40}, {0.25}, std::nullopt},
    };
    // What would fall below 0.25 is left out. 195 kt needs four barbs after three pennants, but
    // only 0.40 and 0.30 fit, since the next would be at 0.20. The comparison is exact, so
    // arithmetic that changes the last bit of a position fails here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        const auto f = WindBarbPainter::feathers(270, c.speed);
        EXPECT_FALSE(f.calm);
        EXPECT_EQ(f.pennants, c.pennants);
        EXPECT_EQ(f.barbs, c.barbs);
        EXPECT_EQ(f.halfBarb, c.half);
    }
    // A missing direction counts as calm even at 12 kt, and so does a speed of 0 with a direction.
    // 3 kt above is not calm but has no feathers.
    EXPECT_TRUE(WindBarbPainter::feathers(std::nullopt, 12).calm);
    EXPECT_TRUE(WindBarbPainter::feathers(90, 0).calm);
}

TEST(WindsAloftCardView, SortsLevelsAndWritesUnitsAndTemperatureBands)
{
    // 3000 ft is 914.4 m, written without decimals.
    EXPECT_EQ(WindsAloftCard::altitudeText(3000, AltitudeUnits::m), QStringLiteral("914m"));
    EXPECT_EQ(WindsAloftCard::altitudeText(9000, AltitudeUnits::ft), QStringLiteral("9000ft"));
    // -20 and 20 still belong to the milder bands; one degree beyond either changes the colour. A
    // missing temperature has a grey of its own.
    const struct {
        std::optional<int> t;
        QRgb color;
    } temps[] = {{-21, 0xFF22D3EE}, {-20, 0xFF60A5FA}, {20, 0xFFCBD5E1}, {21, 0xFFFBBF24}, {31, 0xFFF87171}, {std::nullopt, 0xFF64748B}};
    for (const auto& c : temps) {
        EXPECT_EQ(WindsAloftCard::temperatureColor(c.t), QColor::fromRgba(c.color)) << c.t.value_or(999);
    }
    WindsAloftForecast f;
    f.stationId = QStringLiteral("SEA");
    f.validTime = QDateTime(QDate(2025, 7, 4), QTime(18, 0), Qt::UTC);
    // Given out of order on purpose of the check below: the card must sort by number, since as
    // text "12000ft" would come before "3000ft".
    f.levels = {{12000, 270, 35, -9}, {3000, std::nullopt, 4, 12}, {6000, 250, 20, 3}};
    WindsAloftCard card(f, {});
    QStringList alts;
    for (QLabel* label : card.findChildren<QLabel*>(QStringLiteral("winds_aloft_alt"))) {
        alts << label->text();
    }
    EXPECT_EQ(alts, (QStringList{QStringLiteral("3000ft"), QStringLiteral("6000ft"), QStringLiteral("12000ft")}));
    // The first wind label belongs to the lowest level, 3000 ft, which has no direction and is
    // therefore written "L/V".
    EXPECT_EQ(card.findChildren<QLabel*>(QStringLiteral("winds_aloft_wind")).front()->text(), QStringLiteral("L/V"));
}

} // namespace
} // namespace qm
