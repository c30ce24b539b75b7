/*
 * Checks the plates screen and its parts in two ways. Screen tests fill a rig's fake world and
 * weather, open the screen in the rig's window, then send clicks, keys or calls and poll with
 * waitUntil, since lookups finish later on the event loop. Part tests build a tab or header
 * directly from hand-made state, or call a static text helper, and read the result from labels and
 * dynamic properties. Both find widgets by object name, so those names and the property keys are
 * part of what the tests hold fixed. Fakes have to be filled before the action that reads them.
 */
#include "presentation/airport/plates_screen.h"

#include "domain/common/geodesy.h"
#include "presentation/airport/airport_comms_tab.h"
#include "presentation/airport/airport_header.h"
#include "presentation/airport/airport_info_card.h"
#include "presentation/airport/airport_info_tab.h"
#include "presentation/airport/airport_notams_tab.h"
#include "presentation/airport/airport_plates_lookup.h"
#include "presentation/airport/airport_plates_tab.h"
#include "presentation/airport/airport_search_result_tile.h"
#include "presentation/airport/airport_selected_bar.h"
#include "presentation/airport/airport_services_tab.h"
#include "presentation/airport/airport_weather_tab.h"
#include "presentation/airport/plates_screen_rig.h"
#include "presentation/common/message_area.h"
#include "presentation/common/route_location.h"
#include "presentation/weather/weather_bloc.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QPointer>
#include <QTest>

namespace qm {
namespace {

using test::PlatesScreenRig;
using test::waitUntil;

// One fixed moment serves as now: the fixture sets its clock to it, and the sample reports take
// their times as offsets from it, so results do not depend on the day the tests run.
const QDateTime kPlatesNow = QDateTime(QDate(2025, 7, 4), QTime(18, 0), Qt::UTC);

// The raw text carries 19010KT whatever is passed in. The decoded wind fields come from the last
// two arguments alone and stay empty by default, so a test that needs wind components must pass
// them.
Metar platesMetar(const QString& station, LatLng at, std::optional<int> windDir = std::nullopt, std::optional<int> windKt = std::nullopt)
{
    Metar m;
    m.stationId = station;
    m.rawText = station + QStringLiteral(" 041753Z 19010KT 10SM FEW040 22/12 A3001");
    m.observationTime = kPlatesNow.addSecs(-600);
    m.location = at;
    m.windDirDegrees = windDir;
    m.windSpeedKt = windKt;
    m.visibilityMi = 10;
    m.altimeterInHg = 30.01;
    m.tempC = 22;
    return m;
}

// The times agree with the raw text: issued 2400 s before 18:00Z gives 17:20Z, and 30 hours of
// validity from 18Z on the 4th ends at 24Z on the 5th, as 0418/0524 says.
Taf platesTaf(const QString& station, LatLng at)
{
    Taf t;
    t.stationId = station;
    t.rawText = QStringLiteral("TAF ") + station + QStringLiteral(" 041720Z 0418/0524 19010KT P6SM FEW040");
    t.issueTime = kPlatesNow.addSecs(-2400);
    t.validFrom = kPlatesNow;
    t.validTo = kPlatesNow.addSecs(30 * 3600);
    t.location = at;
    return t;
}

// Goes due east (bearing 90) from the given point. The factor 1852 turns nautical miles into
// metres, so 50 NM becomes 92,600 m.
LatLng platesPointAt(LatLng from, double nm)
{
    return Geodesy::destinationPoint(from, nm * 1852.0, 90.0);
}

class PlatesScreenTest : public ::testing::Test {
protected:
    PlatesScreenTest() { m_clock.setNowMs(kPlatesNow.toMSecsSinceEpoch()); }

    AirportModel seattle() { return test::platesRigSeattle(); }

    // Runways and frequencies are filed under the id SEA, not under the ICAO form KSEA. Call this
    // before opening the screen, so that the first lookups already find the airport.
    void useSeattle()
    {
        m_rig.world->airports = {seattle()};
        m_rig.world->runways.insert(QStringLiteral("SEA"), {test::platesRigRunway("16L/34R", "16L", 160, "34R", 11901),
                                                             test::platesRigRunway("16R/34L", "16R", 160, "34L", 8500)});
        m_rig.world->frequencies.insert(QStringLiteral("SEA"), {test::platesRigFrequency(FrequencyType::tower, 119.9),
                                                                 test::platesRigFrequency(FrequencyType::ground, 121.7)});
    }

    // Returns the first child of that name, or null if there is none. The screen replaces widgets
    // as its state changes, so look them up again after each step instead of keeping the pointer.
    template <typename T>
    T* find(const QString& name)
    {
        return m_rig.window.findChild<T*>(name);
    }

    // Waits for the plates as well as the airport, so later checks do not run in the middle of
    // loading. A failed ASSERT here leaves only this helper; the calling test carries on and fails
    // at its own checks.
    void selectSeattle(PlatesScreen& screen)
    {
        screen.selectFromResults(QStringLiteral("SEA"), QStringLiteral("KSEA"));
        ASSERT_TRUE(waitUntil([&] { return screen.airportBloc().state().selectedAirport.has_value() && !screen.isLoadingPlates(); }));
    }

    // Has to be declared before m_rig, because members are built in order of declaration and the
    // rig is built from this clock.
    ManualClock m_clock;
    PlatesScreenRig m_rig{m_clock};
};

// The quick chips and the download button exclude each other: chips need data to search, so a
// count of 0 shows the button and 20,000 shows the chips.
TEST_F(PlatesScreenTest, EmptyStateFollowsTheAirportCount)
{
    struct Case {
        int count;
        QString title;
        QString footer;
        bool chips;
    };
    for (const Case& c : {Case{0, "No Airport Data Loaded", "Data source: FAA NASR database", false},
                          Case{20000, "Search for an Airport", "20,000 airports available", true}}) {
        // Each case gets a rig of its own, so the second count does not meet a screen already
        // built for the first. Only the clock is shared.
        PlatesScreenRig rig(m_clock);
        rig.world->count = c.count;
        PlatesScreen& screen = rig.open();
        // First waits for the label to exist, because the next wait reads its text through the
        // pointer without a null check.
        ASSERT_TRUE(waitUntil([&] { return screen.airportBloc().state().airportCount == c.count && rig.window.findChild<QLabel*>("plates_empty_footer"); }));
        ASSERT_TRUE(waitUntil([&] { return rig.window.findChild<QLabel*>("plates_empty_footer")->text() == c.footer; }));
        EXPECT_EQ(rig.window.findChild<QLabel*>("plates_empty_title")->text(), c.title);
        for (const char* id : {"KSEA", "KLAX", "KJFK", "KORD"}) {
            // Compares presence with the expected flag, so one line covers both the case with
            // chips and the case without.
            EXPECT_EQ(rig.window.findChild<QPushButton*>(QStringLiteral("plates_quick_") + id) != nullptr, c.chips) << id;
        }
        // With nothing installed the text names Settings and a button leads there.
        EXPECT_EQ(rig.window.findChild<QPushButton*>(QStringLiteral("plates_empty_download")) != nullptr, !c.chips) << c.count;
    }
}

// A chip only types the identifier into the search field and lets the search run. Selection stays
// empty until Enter is pressed, which then takes the first hit.
TEST_F(PlatesScreenTest, AQuickChipSearchesWithoutSelecting)
{
    useSeattle();
    PlatesScreen& screen = m_rig.open();
    ASSERT_TRUE(waitUntil([&] { return find<QPushButton>("plates_quick_KSEA") != nullptr; }));
    QTest::mouseClick(find<QPushButton>("plates_quick_KSEA"), Qt::LeftButton);
    EXPECT_EQ(find<QLineEdit>("plates_search_field")->text(), QStringLiteral("KSEA"));
    // The result tile is named after the id SEA although the search text was KSEA. Waiting for it
    // also makes sure that Enter has a result to select.
    ASSERT_TRUE(waitUntil([&] { return find<AirportSearchResultTile>("airport_tile_SEA") != nullptr; }));
    EXPECT_FALSE(screen.airportBloc().state().selectedAirport);
    // Enter selects the first result.
    QTest::keyClick(find<QLineEdit>("plates_search_field"), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return screen.airportBloc().state().selectedAirport.has_value(); }));
    EXPECT_EQ(find<QLabel>("plates_selected_id")->text(), QStringLiteral("KSEA"));
}

// Candidates are trimmed and upper-cased, and the form as given comes first. A leading K is then
// added or removed: SEA gives SEA, KSEA, while ksea gives KSEA, SEA. A second identifier that
// matches one already listed adds nothing.
TEST_F(PlatesScreenTest, PlateLookupTriesTheOtherFormOfTheIdentifier)
{
    EXPECT_EQ(AirportPlatesLookup::candidates("SEA"), (QStringList{"SEA", "KSEA"}));
    EXPECT_EQ(AirportPlatesLookup::candidates("ksea"), (QStringList{"KSEA", "SEA"}));
    EXPECT_EQ(AirportPlatesLookup::candidates(" 1co5 ", QStringLiteral("k1co5")), (QStringList{"1CO5", "K1CO5"}));
    EXPECT_EQ(AirportPlatesLookup::candidates("SEA", QStringLiteral("KSEA")), (QStringList{"SEA", "KSEA"}));

    struct Case {
        QString routeId;
        QString indexedUnder;
    };
    // The route asks with one form while the plates are indexed under the other, once in each
    // direction, so the plates can only turn up through the second candidate.
    for (const Case& c : {Case{"SEA", "KSEA"}, Case{"ksea", "SEA"}}) {
        PlatesScreenRig rig(m_clock);
        rig.world->airports = {seattle()};
        rig.world->platesIndexedUnder = c.indexedUnder;
        Plate diagram;
        diagram.id = QStringLiteral("P1");
        diagram.name = QStringLiteral("AIRPORT DIAGRAM");
        diagram.type = PlateType::airportDiagram;
        diagram.pdfName = QStringLiteral("00582AD.PDF");
        Plate ils = diagram;
        ils.id = QStringLiteral("P2");
        ils.name = QStringLiteral("ILS OR LOC RWY 16L");
        ils.type = PlateType::approach;
        ils.pdfName = QStringLiteral("00582IL16L.PDF");
        // The approach is put in ahead of the diagram on purpose: the section order checked below
        // then has to come from the tab and not from the input.
        rig.world->plates = {ils, diagram};
        // Georeferenced charts are listed by file stem. 00582IL16L matches the PDF name without
        // its extension, and the screen reports the match by plate id, here P2.
        rig.world->georefStems = {QStringLiteral("00582IL16L")};
        PlatesScreen& screen = rig.open(c.routeId);
        ASSERT_TRUE(waitUntil([&] { return screen.plates().size() == 2 && !screen.isLoadingPlates(); })) << c.routeId.toStdString();
        EXPECT_EQ(screen.georeferencedPlates(), QSet<QString>{QStringLiteral("P2")});
        // Diagrams come before approaches.
        EXPECT_EQ(AirportPlatesTab::sectionTitles(screen.plates()), (QStringList{"Diagrams", "Approaches"}));
        EXPECT_TRUE(rig.window.findChild<QWidget*>("plate_row_P1"));
    }
}

// Rows are the airport's own CTAF and UNICOM followed by the frequencies. Headings appear only
// where they separate groups.
TEST_F(PlatesScreenTest, CommsRows)
{
    Airport airport = seattle();
    // A UNICOM equal to the CTAF must not get a row of its own: one CTAF row plus two tower rows
    // makes the three expected below.
    airport.unicom = airport.ctaf;
    AirportCommsTab same(airport, {test::platesRigFrequency(FrequencyType::tower, 119.9), test::platesRigFrequency(FrequencyType::tower, 120.95)});
    const auto rows = same.findChild<AirportInfoCard*>("airport_comms")->rows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (QPair<QString, QString>{"CTAF", "119.900"}));
    EXPECT_EQ(rows[1], (QPair<QString, QString>{"TWR", "119.900"}));
    // One category: no heading.
    EXPECT_TRUE(same.findChildren<QLabel*>("airport_comms_heading").isEmpty());

    // Clearing both leaves only the frequency groups, so no airport row comes before them.
    airport.ctaf.reset();
    airport.unicom.reset();
    AirportCommsTab mixed(airport, {test::platesRigFrequency(FrequencyType::ground, 121.7),
                                    test::platesRigFrequency(FrequencyType::atis, 118.0, "ATIS", "ARR"),
                                    test::platesRigFrequency(FrequencyType::other, 123.45)});
    QStringList headings;
    for (const QLabel* heading : mixed.findChildren<QLabel*>("airport_comms_heading")) {
        headings << heading->text();
    }
    // No rows stand above the first group.
    EXPECT_EQ(headings, (QStringList{"GROUND", "OTHER"}));
    // The last argument leads the subtitle and the one before it follows the dash.
    EXPECT_EQ(AirportCommsTab::subtitle(test::platesRigFrequency(FrequencyType::atis, 118.0, "ATIS", "ARR")), QStringLiteral("ARR — ATIS"));
    EXPECT_EQ(AirportCommsTab::label(test::platesRigFrequency(FrequencyType::other, 123.45)), QStringLiteral("OTHER"));

    AirportCommsTab none(airport, {});
    EXPECT_TRUE(none.findChild<QLabel*>("airport_comms_none"));
}

// The choice hangs on hasControlTower and not on the frequency list: a tower frequency is passed
// in both rounds, yet without the flag the CTAF row is the one emphasised.
TEST_F(PlatesScreenTest, TheTowerStandsOutWhereOneOperatesElseTheCtaf)
{
    // Towered or not, against which rows of the comms card carry the larger value.
    for (const bool towered : {true, false}) {
        Airport airport = seattle();
        airport.hasControlTower = towered;
        airport.ctaf = QStringLiteral("122.800");
        airport.unicom.reset();
        AirportCommsTab tab(airport, {test::platesRigFrequency(FrequencyType::tower, 119.9), test::platesRigFrequency(FrequencyType::ground, 121.7)});
        QStringList emphasised;
        // The rows expose their label and emphasis as dynamic properties, so the test need not
        // measure fonts. Collecting all emphasised rows also catches a second one.
        for (const QWidget* row : tab.findChildren<QWidget*>("airport_comms_row")) {
            if (row->property("emphasised").toBool()) {
                emphasised << row->property("rowLabel").toString();
            }
        }
        EXPECT_EQ(emphasised, towered ? QStringList{"TWR"} : QStringList{"CTAF"}) << towered;
    }
}

// The fuel text is split at commas, each part is trimmed and blank parts are dropped, so " 100LL ,
// , JET-A " yields two codes and not three.
TEST_F(PlatesScreenTest, FuelRowsAndServices)
{
    EXPECT_EQ(AirportServicesTab::fuelCodes(QStringLiteral(" 100LL , , JET-A ")), (QStringList{"100LL", "JET-A"}));
    Airport airport = seattle();
    airport.fuelTypes = QStringLiteral(" 100LL , , JET-A ");
    AirportServicesTab tab(airport, {}, false, nullptr, kPlatesNow, {});
    const auto rows = tab.findChild<AirportInfoCard*>("airport_fuel")->rows();
    EXPECT_EQ(rows, (QList<QPair<QString, QString>>{{"100LL", "100LL (Avgas)"}, {"JET-A", "Jet-A"}}));
    const auto based = tab.findChild<AirportInfoCard*>("airport_based")->rows();
    // The total is read with back(), so it has to stay the last row of the based-aircraft card.
    EXPECT_EQ(based.back(), (QPair<QString, QString>{"Total", "46"}));

    // An airport with only an id has neither fuel nor other services to list, which leads to the
    // single placeholder label.
    Airport bare;
    bare.id = QStringLiteral("1CO5");
    AirportServicesTab nothing(bare, {}, false, nullptr, kPlatesNow, {});
    EXPECT_TRUE(nothing.findChild<QLabel*>("airport_services_none"));
}

TEST_F(PlatesScreenTest, AltimeterAndVisibilityTexts)
{
    struct Case {
        std::optional<double> value;
        QString text;
    };
    // The unit is judged by the size of the number. 1013.2 is taken as hectopascals and divided by
    // about 33.864, giving 29.92, and 1100 gives 32.48. Exactly 850 is still printed unchanged, so
    // the conversion begins above that value.
    for (const Case& c : {Case{1013.2, "29.92\""}, Case{29.92, "29.92\""}, Case{850.0, "850.00\""}, Case{32.0, "32.00\""},
                          Case{1100.0, "32.48\""}, Case{std::nullopt, "--"}}) {
        EXPECT_EQ(AirportHeader::formatAltimeter(c.value), c.text);
    }
    // Only the value 10 earns the plus sign. 9.6 also rounds to 10 but is shown without it. Halves
    // round up, so 2.5 reads 3, and a quarter mile reads 0.
    for (const Case& c : {Case{10.0, "10+ SM"}, Case{9.6, "10 SM"}, Case{2.5, "3 SM"}, Case{0.25, "0 SM"}, Case{std::nullopt, "--"}}) {
        EXPECT_EQ(AirportHeader::visibilityText(c.value), c.text);
    }
}

TEST_F(PlatesScreenTest, RunwayWindTexts)
{
    // The wind is 30 degrees off the runway: 10 × cos 30° = 8.66 shows as 9 kt of headwind, and 10
    // × sin 30° = 5 kt is crosswind from the right.
    const HeadwindCrosswind right = WindCalculations::calculateHeadwindCrosswind(160, 190, 10);
    RunwayRecommendation r;
    r.endId = QStringLiteral("16L");
    r.headwind = right.headwind;
    r.crosswind = right.crosswind;
    EXPECT_EQ(AirportInfoTab::windComponentText(r), QStringLiteral("HW 9kt XW 5kt R"));
    // A crosswind of exactly zero falls on the L side of the sign test, and a negative headwind is
    // shown as a positive tailwind.
    r.crosswind = 0;
    r.headwind = -3;
    EXPECT_EQ(AirportInfoTab::windComponentText(r), QStringLiteral("TW 3kt XW 0kt L"));
    // The limit is strict and is tested before rounding: -5.0 gives no note, while -5.1 does,
    // although it is then printed as 5.
    EXPECT_EQ(AirportInfoTab::tailwindNote(-5.0), QString());
    EXPECT_EQ(AirportInfoTab::tailwindNote(-5.1), QStringLiteral("TW 5kt"));
}

// Runs the whole path from fake METAR to runway row: the report reaches the weather state, the tab
// is rebuilt, and each row exposes its advice as properties.
TEST_F(PlatesScreenTest, InfoTabHighlightsTheRunwayTheWindFavours)
{
    useSeattle();
    m_rig.world->runways[QStringLiteral("SEA")].append(test::platesRigRunway("34X/16X", "34X", 340, "16X", 3000, false));
    // Wind 190 at 10: 16L/16R favoured; the 340 end of the third strip has a tailwind of 8.7 kt.
    m_rig.weather->metars = [](const QStringList&) {
        return Result<std::vector<Metar>>(std::vector<Metar>{platesMetar(QStringLiteral("KSEA"), {47.449, -122.309}, 190, 10)});
    };
    PlatesScreen& screen = m_rig.open();
    selectSeattle(screen);
    ASSERT_TRUE(waitUntil([&] { return screen.weather().state().metars.contains(QStringLiteral("KSEA")); }));
    // The Info tab is rebuilt with the screen's own updates (here: a new selection of the same airport).
    screen.selectFromResults(QStringLiteral("SEA"), QStringLiteral("KSEA"));
    // Three rows alone prove little, since rows can exist before the wind has been applied. The
    // wait therefore also requires the first one to be recommended.
    ASSERT_TRUE(waitUntil([&] {
        const auto rows = m_rig.window.findChildren<QWidget*>("runway_row");
        return rows.size() == 3 && rows[0]->property("recommended").toBool();
    }));
    const auto rows = m_rig.window.findChildren<QWidget*>("runway_row");
    EXPECT_EQ(rows[0]->property("note").toString(), QStringLiteral("HW 9kt XW 5kt R"));
    EXPECT_FALSE(rows[2]->property("recommended").toBool());
    // The wind is 150 degrees off the 340 end: 10 × cos 150° = -8.66, beyond the 5 kt limit for a
    // tailwind note, and rounds to 9.
    EXPECT_EQ(rows[2]->property("note").toString(), QStringLiteral("TW 9kt"));
}

TEST_F(PlatesScreenTest, LocationRowShowsOnlyThePartsTheAirportHas)
{
    struct Case {
        const char* city;
        const char* state;
        const char* shown; // nullptr: no Location row
    };
    // A city made of one space counts as missing, so no stray comma precedes the state. With both
    // parts missing the whole row goes, not just its value.
    for (const Case& c : {Case{"Seattle", "WA", "Seattle, WA"}, Case{"", "CA", "CA"}, Case{" ", "CA", "CA"}, Case{"Palo Alto", "", "Palo Alto"},
                          Case{"", "", nullptr}}) {
        Airport airport = seattle();
        airport.city = QString::fromUtf8(c.city);
        airport.state = QString::fromUtf8(c.state);
        AirportState state;
        state.selectedAirport = airport;
        AirportInfoTab tab(airport, state, WeatherState{}, WeatherDisplayUnits{});
        QString shown;
        // Kept apart from the text, so that a missing row and a row with an empty value remain
        // different results.
        bool found = false;
        for (const QWidget* row : tab.findChildren<QWidget*>(QStringLiteral("airport_information_row"))) {
            if (row->property("rowLabel").toString() == QStringLiteral("Location")) {
                found = true;
                shown = row->property("rowValue").toString();
            }
        }
        EXPECT_EQ(found, c.shown != nullptr) << c.city << "/" << c.state;
        if (c.shown) {
            EXPECT_EQ(shown, QString::fromUtf8(c.shown)) << c.city << "/" << c.state;
        }
    }
}

// The state holds nothing but the selected airport, so the card depends here on the radio fields.
// A CTAF alone is enough to remove it.
TEST_F(PlatesScreenTest, LimitedDataCard)
{
    Airport bare = seattle();
    bare.ctaf.reset();
    bare.unicom.reset();
    AirportState state;
    state.selectedAirport = bare;
    AirportInfoTab empty(bare, state, WeatherState{}, WeatherDisplayUnits{});
    EXPECT_TRUE(empty.findChild<QWidget*>("airport_limited_data"));
    bare.ctaf = QStringLiteral("122.8");
    AirportInfoTab withCtaf(bare, state, WeatherState{}, WeatherDisplayUnits{});
    EXPECT_FALSE(withCtaf.findChild<QWidget*>("airport_limited_data"));
}

// Both limits include their end value: 50.0 and 100.0 NM are accepted, 50.1 and 100.1 are not.
// METAR and TAF share the shorter limit.
TEST_F(PlatesScreenTest, SubstitutesWithinFiftyAndWindsWithinAHundredNauticalMiles)
{
    const Airport airport = seattle();
    struct Case {
        double metarNm;
        double windsNm;
        bool substitute;
        bool winds;
    };
    for (const Case& c : {Case{50.0, 100.0, true, true}, Case{50.1, 100.1, false, false}}) {
        WeatherState weather;
        // The only report belongs to KFAR, so a lookup for KSEA finds no direct match and has to
        // fall back on the nearest station.
        weather.metars.put(QStringLiteral("KFAR"), platesMetar(QStringLiteral("KFAR"), platesPointAt(airport.location, c.metarNm)));
        weather.tafs.put(QStringLiteral("KFAR"), platesTaf(QStringLiteral("KFAR"), platesPointAt(airport.location, c.metarNm)));
        WindsAloftForecast forecast;
        forecast.stationId = QStringLiteral("YKM");
        forecast.location = platesPointAt(airport.location, c.windsNm);
        weather.windsAloft.put(QStringLiteral("YKM|06"), forecast);
        weather.status = WeatherStatus::loaded;
        const AirportWeatherTab::Shown shown = AirportWeatherTab::choose(QStringLiteral("KSEA"), airport, weather);
        EXPECT_EQ(shown.metar != nullptr, c.substitute) << c.metarNm;
        EXPECT_EQ(shown.taf != nullptr, c.substitute) << c.metarNm;
        EXPECT_EQ(shown.winds != nullptr, c.winds) << c.windsNm;
        AirportWeatherTab tab(QStringLiteral("KSEA"), airport, weather, WeatherDisplayUnits{}, m_clock, {});
        auto* note = tab.findChild<QLabel*>("airport_weather_metar_note");
        EXPECT_EQ(note != nullptr, c.substitute);
        // In the second case no substitute is chosen and the note is absent, so its text is read
        // only where the label exists.
        if (note) {
            EXPECT_EQ(note->text(), QStringLiteral("Nearest METAR from KFAR (50 nm)"));
        }
    }
}

// Twenty neighbours are offered at 1 to 20 NM, one of them the airport itself in lower case.
// Dropping it leaves 19, which are then cut to 15. Cutting first would leave only 14, so the
// expected size also fixes that order.
TEST_F(PlatesScreenTest, NearbyStationsAreAtMostFifteenAndNeverTheAirport)
{
    useSeattle();
    for (int i = 0; i < 20; ++i) {
        AirportModel near;
        near.id = QStringLiteral("N%1").arg(i);
        // The fourth neighbour carries the airport's own identifier in another case, so the
        // exclusion must ignore case.
        near.icaoId = i == 3 ? QStringLiteral("ksea") : QStringLiteral("KN%1").arg(i);
        near.location = platesPointAt(seattle().location, i + 1);
        m_rig.world->nearby.append(near);
    }
    PlatesScreen& screen = m_rig.open();
    selectSeattle(screen);
    // At least two requests are expected. The loop below tells the one for the neighbours apart by
    // its having more than one station.
    ASSERT_TRUE(waitUntil([&] { return m_rig.weather->metarCalls.size() >= 2; }));
    QStringList stations;
    for (const QStringList& call : m_rig.weather->metarCalls) {
        if (call.size() > 1) {
            stations = call;
        }
    }
    EXPECT_EQ(stations.size(), 15);
    EXPECT_FALSE(stations.contains(QStringLiteral("ksea"), Qt::CaseInsensitive));
    EXPECT_EQ(stations.first(), QStringLiteral("KN0"));
    // Asked once for the airport, whatever rebuilds follow.
    m_rig.weather->tafs = [](const QStringList&) { return Result<std::vector<Taf>>(std::vector<Taf>{}); };
    // A fresh METAR load changes the weather state and so gives the screen cause to rebuild.
    screen.weather().add(LoadMetar{{QStringLiteral("KSEA")}});
    // A call that should not happen cannot be waited for, so the event loop simply runs for 50 ms
    // to give a repeated request time to show.
    QTest::qWait(50);
    EXPECT_EQ(m_rig.world->nearbyCalls, 1);
    // And its winds: once, since no forecast is held within 100 NM.
    EXPECT_EQ(m_rig.weather->windCalls.size(), 1u);
}

// An FDC notice is listed in a section of its own and again under its feature, so three notices
// make four boxes, while the count label still says 3.
TEST_F(PlatesScreenTest, NotamsFdcTwiceAndOtherLast)
{
    NotamState state;
    state.status = NotamStatus::loaded;
    const auto notam = [](const QString& number, NotamFeature feature, NotamClassification classification) {
        Notam n;
        n.notamNumber = number;
        n.feature = feature;
        n.classification = classification;
        n.text = QStringLiteral("RWY 16L/34R CLSD");
        n.effectiveStart = kPlatesNow;
        return n;
    };
    // The notice with an unknown feature comes first here, so its last place in the result proves
    // the grouping and not the input order.
    state.notams = {notam("1/001", NotamFeature::unknown, NotamClassification::domestic),
                    notam("2/002", NotamFeature::rwy, NotamClassification::fdc),
                    notam("3/003", NotamFeature::twy, NotamClassification::domestic)};
    AirportNotamsTab tab(state, {});
    QStringList numbers;
    for (const QWidget* box : tab.findChildren<QWidget*>("airport_notam")) {
        numbers << box->property("notamNumber").toString();
    }
    EXPECT_EQ(numbers, (QStringList{"2/002", "2/002", "3/003", "1/001"}));
    QStringList groups;
    for (const QWidget* group : tab.findChildren<QWidget*>("airport_notam_group")) {
        groups << group->property("feature").toString();
        EXPECT_TRUE(group->findChild<QLabel*>("airport_notam_group_icon")) << "each group chip shows its feature's icon";
    }
    EXPECT_EQ(groups, (QStringList{"Runway", "Taxiway", "Other"}));
    EXPECT_EQ(tab.findChild<QLabel*>("airport_notams_count")->text(), QStringLiteral("3"));

    NotamState failed;
    failed.status = NotamStatus::error;
    AirportNotamsTab error(failed, {});
    EXPECT_TRUE(error.findChild<QLabel*>("airport_notams_error"));
    // In the initial state there is nothing to filter yet, so the search box must not be built.
    AirportNotamsTab initial(NotamState{}, {});
    EXPECT_FALSE(initial.findChild<QWidget*>("airport_notams_search"));
}

TEST_F(PlatesScreenTest, APlateWithoutAPdfPathIsNotOpened)
{
    useSeattle();
    PlatesScreen& screen = m_rig.open();
    Plate plate;
    plate.id = QStringLiteral("P1");
    plate.name = QStringLiteral("ILS RWY 16L");
    // No PDF path has been set on the plate. The refusal is reported at once through the message
    // area, which is why no wait follows.
    screen.openPlate(plate);
    auto* messages = MessageArea::of(&screen);
    ASSERT_TRUE(messages);
    EXPECT_EQ(messages->text(), QStringLiteral("PDF file not available"));
    EXPECT_EQ(messages->kind(), MessageArea::Kind::error);
}

// A route airport is taken over once. After the user goes back, the same identifier must not open
// the airport again.
TEST_F(PlatesScreenTest, TheSameRouteHandOffSelectsOnce)
{
    useSeattle();
    PlatesScreen& screen = m_rig.open(QStringLiteral("KSEA"));
    ASSERT_TRUE(waitUntil([&] { return screen.airportBloc().state().selectedAirport.has_value(); }));
    EXPECT_EQ(find<QLineEdit>("plates_search_field")->text(), QStringLiteral("KSEA"));
    // The back button's click takes its own bar away: the button outlives the click.
    QPointer<QWidget> back = find<QWidget>("plates_back");
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_TRUE(back) << "the button was deleted while its click was handled";
    EXPECT_FALSE(screen.airportBloc().state().selectedAirport);
    // The widget is still alive yet can no longer be found from the window, so it has been taken
    // out of the tree and not merely hidden.
    EXPECT_EQ(find<QWidget>("plates_back"), nullptr) << "and it is gone from the screen";
    screen.setRouteAirport(QStringLiteral("KSEA"));
    QTest::qWait(20);
    // The single lookup dates from opening the screen. The repeated hand-off has had 20 ms to
    // start another and did not.
    EXPECT_EQ(m_rig.world->byIdCalls, 1);
    EXPECT_FALSE(screen.airportBloc().state().selectedAirport);
}

TEST_F(PlatesScreenTest, ALongAirportNameIsCutWithAnEllipsisAndLoadingWeatherShowsItsRing)
{
    AirportModel airport = seattle();
    airport.name = QStringLiteral("Seattle-Tacoma International Airport And Its Many Very Long Named Terminals Far Away");
    m_rig.world->airports = {airport};
    m_rig.window.resize(400, 700);
    PlatesScreen& screen = m_rig.open(QStringLiteral("KSEA"));
    ASSERT_TRUE(waitUntil([&] { return screen.airportBloc().state().selectedAirport.has_value(); }));
    // Lets pending layout work finish, as the cut depends on the label's final width.
    QCoreApplication::processEvents();
    auto* name = find<QLabel>("plates_selected_name");
    ASSERT_TRUE(name);
    EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
    // Removing the ellipsis must leave a true beginning of the name. Together with the width check
    // and the tooltip, this shows that the text is shortened only for display.
    EXPECT_TRUE(airport.name.startsWith(name->text().chopped(1)));
    EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->width());
    EXPECT_EQ(name->toolTip(), airport.name);

    WeatherState loading;
    loading.status = WeatherStatus::loading;
    AirportHeader header(airport, QStringLiteral("KSEA"), loading, WeatherDisplayUnits{}, {});
    auto* ring = header.findChild<QWidget*>(QStringLiteral("airport_header_loading_ring"));
    ASSERT_TRUE(ring) << "the ring beside \"Loading weather...\"";
    EXPECT_EQ(ring->size(), QSize(14, 14));
    EXPECT_TRUE(header.findChild<QLabel*>(QStringLiteral("airport_header_loading")));
}

// The limit belongs to the wide layout: 599 gives one pane and 600 gives two. The last step
// shrinks the window from 1280 to 400, so the change back is covered as well.
TEST_F(PlatesScreenTest, TwoPanesFromSixHundredPixels)
{
    useSeattle();
    PlatesScreen& screen = m_rig.open();
    for (const auto& [width, twoPanes] : std::vector<std::pair<int, bool>>{{599, false}, {600, true}, {1280, true}, {400, false}}) {
        m_rig.window.resize(width, 700);
        // The resize has to be delivered and laid out before the pane state is read.
        QTest::qWait(1);
        QCoreApplication::processEvents();
        EXPECT_EQ(screen.isTwoPane(), twoPanes) << width;
        EXPECT_EQ(find<QWidget>("plates_details_pane")->isVisible(), twoPanes) << width;
    }
}

TEST_F(PlatesScreenTest, BesideAnOpenAirportTheSearchColumnDropsItsPrompt)
{
    // Two panes: the "Search for an Airport" prompt would contradict the airport open beside it;
    // the quick picks and the count stay. Back to no selection, the prompt returns.
    useSeattle();
    m_rig.window.resize(1280, 800);
    PlatesScreen& screen = m_rig.open();
    ASSERT_TRUE(waitUntil([&] { return find<QLabel>("plates_empty_title") != nullptr; }));
    ASSERT_TRUE(screen.isTwoPane());
    selectSeattle(screen);
    // The title must disappear from the widget tree, not just be hidden, because find also returns
    // hidden widgets.
    ASSERT_TRUE(waitUntil([&] { return find<QLabel>("plates_empty_title") == nullptr; }));
    EXPECT_TRUE(find<QLabel>("plates_empty_caption"));
    EXPECT_TRUE(find<QPushButton>("plates_quick_KLAX"));
    EXPECT_TRUE(find<QLabel>("plates_empty_footer"));
    // Escape clears the selection. Title and caption then change places again, as only one of the
    // two is present at a time.
    QTest::keyClick(&screen, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !screen.airportBloc().state().selectedAirport && find<QLabel>("plates_empty_title") != nullptr; }));
    EXPECT_FALSE(find<QLabel>("plates_empty_caption"));

    // One pane: the details take the column, so nothing changes there.
    m_rig.window.resize(400, 800);
    QCoreApplication::processEvents();
    ASSERT_FALSE(screen.isTwoPane());
    selectSeattle(screen);
    QCoreApplication::processEvents();
    EXPECT_TRUE(find<QLabel>("plates_empty_title"));
}

// The values are encoded when the link is built. Left as they are, the & in the second identifier
// would begin another lat parameter and the # would end the query.
TEST_F(PlatesScreenTest, TheRouteLinkIsBuiltAsAQuery)
{
    Airport airport = seattle();
    const QString location = AirportSelectedBar::addToRouteLocation(airport, QStringLiteral("KSEA"));
    EXPECT_EQ(location, QStringLiteral("/map?addAirport=KSEA&lat=47.449&lng=-122.309"));
    // A hostile identifier stays one value.
    const RouteLocation parsed = RouteLocation::parse(AirportSelectedBar::addToRouteLocation(airport, QStringLiteral("K&lat=1#x")));
    EXPECT_EQ(parsed.queryValue(QStringLiteral("addAirport")), QStringLiteral("K&lat=1#x"));
    // Compared exactly: the printed decimal has to read back as the same double.
    EXPECT_EQ(parsed.queryNumber(QStringLiteral("lat")), 47.449);
}

// Two airports are selected in a row while weather answers are held back. Once the answers are
// released, only the second airport's report may reach the state.
TEST_F(PlatesScreenTest, AnotherAirportDropsWhatThePreviousOneStillLoads)
{
    useSeattle();
    AirportModel boeing = seattle();
    boeing.id = QStringLiteral("BFI");
    boeing.icaoId = QStringLiteral("KBFI");
    boeing.name = QStringLiteral("Boeing Field");
    m_rig.world->airports.append(boeing);
    // Must be set before the first selection, so that its weather request is still pending when
    // the second selection arrives.
    m_rig.weather->hold = true;
    PlatesScreen& screen = m_rig.open();
    screen.selectFromResults(QStringLiteral("SEA"), QStringLiteral("KSEA"));
    screen.selectFromResults(QStringLiteral("BFI"), QStringLiteral("KBFI"));
    // Answers with a report for every station asked for. KSEA missing from the state below
    // therefore means that its request was dropped, not that the fake had nothing for it.
    m_rig.weather->metars = [](const QStringList& ids) {
        std::vector<Metar> out;
        for (const QString& id : ids) {
            out.push_back(platesMetar(id, {47.5, -122.3}));
        }
        return Result<std::vector<Metar>>(out);
    };
    m_rig.weather->hold = false;
    m_rig.weather->gate.open();
    ASSERT_TRUE(waitUntil([&] { return screen.weather().state().metars.contains(QStringLiteral("KBFI")); }));
    EXPECT_FALSE(screen.weather().state().metars.contains(QStringLiteral("KSEA")));
    EXPECT_EQ(screen.airportBloc().state().selectedAirport->id, QStringLiteral("BFI"));
}

} // namespace
} // namespace qm
