#include "presentation/route_briefing/route_briefing_cards.h"
#include "presentation/route_briefing/route_briefing_screen.h"
#include "presentation/route_briefing/route_briefing_weather_card.h"

#include "presentation/route_briefing/route_briefing_bloc.h"
#include "presentation/weather/runway_diagram.h"
#include "support/approach_briefing_fakes.h"
#include "support/filing_world.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qm {
namespace {

const QDateTime kRbNow(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

WindsAloftForecast rbForecast(const QString& station)
{
    WindsAloftForecast f;
    f.stationId = station;
    return f;
}

TEST(RouteBriefingScreenTest, AgesAndChips)
{
    EXPECT_EQ(RouteBriefingScreen::ageText(kRbNow.addSecs(-59), kRbNow), "Just now");
    EXPECT_EQ(RouteBriefingScreen::ageText(kRbNow.addSecs(-61), kRbNow), "1m ago");
    EXPECT_EQ(RouteBriefingScreen::ageText(kRbNow.addSecs(-7200), kRbNow), "120m ago");
    const struct {
        int minutes;
        QString text;
    } ages[] = {{59, "59m ago"}, {60, "1h00m ago"}, {65, "1h05m ago"}, {125, "2h05m ago"}};
    for (const auto& a : ages) {
        EXPECT_EQ(RouteBriefingCards::pirepAge(kRbNow.addSecs(-60 * a.minutes), kRbNow), a.text);
    }
    EXPECT_EQ(RouteBriefingCards::pirepFlightLevel(4500), "FL045");
    EXPECT_EQ(RouteBriefingCards::pirepFlightLevel(12500), "FL125");
    EXPECT_EQ(RouteBriefingCards::pirepFlightLevel(500), "FL005");
    EXPECT_FALSE(RouteBriefingCards::pirepFlightLevel(std::nullopt));

    Waypoint coordinate;
    coordinate.type = WaypointType::coordinate;
    coordinate.location = {39.8567, -104.6737};
    EXPECT_EQ(RouteBriefingScreen::chipText(coordinate), "39.86, -104.67");
}

TEST(RouteBriefingScreenTest, WindSegmentsMergeByStation)
{
    using T = RouteBriefingCards::SegmentType;
    const auto labels = [](const BriefingWinds& winds) {
        std::vector<QString> out;
        for (const auto& s : RouteBriefingCards::deduplicateSegments(winds)) {
            out.push_back(s.label);
        }
        return out;
    };
    const auto f = [](const char* station) { return std::vector<WindsAloftForecast>{rbForecast(station)}; };
    EXPECT_EQ(labels({{"KDEP", f("A")}, {"Enroute", f("A")}, {"KDST", f("A")}}), std::vector<QString>{"Entire Route"});
    EXPECT_EQ(labels({{"KDEP", f("A")}, {"Enroute", f("A")}, {"KDST", f("B")}}), (std::vector<QString>{"KDEP", "KDST"}));
    EXPECT_EQ(labels({{"KDEP", f("A")}, {"Enroute", f("B")}, {"KDST", f("a")}}), (std::vector<QString>{"KDEP / KDST", "Enroute"}));
    // An empty point is skipped but still counts for the position of the next.
    EXPECT_EQ(labels({{"KDEP", f("A")}, {"Enroute", {}}, {"KDST", f("A")}}), std::vector<QString>{"KDEP / KDST"});
    EXPECT_EQ(RouteBriefingCards::mergedLabel({T::enroute, T::destination}, "Enroute", "KDST"), "KDST");

    EXPECT_EQ(RouteBriefingCards::highlightedAltitude(9500), 9000);
    EXPECT_FALSE(RouteBriefingCards::highlightedAltitude(4500));
    EXPECT_FALSE(RouteBriefingCards::highlightedAltitude(std::nullopt));
}

TEST(RouteBriefingScreenTest, NearestStationsComeOnlyFromCloseBy)
{
    Metar near;
    near.stationId = QStringLiteral("KNEAR");
    near.location = {40.3, -105.0};
    Metar far;
    far.stationId = QStringLiteral("KFAR");
    far.location = {42.0, -105.0};
    const auto choice = RouteBriefingWeatherCard::chooseWeather("KDEP", LatLng{40.0, -105.0}, {far, near}, {});
    ASSERT_TRUE(choice.metar);
    EXPECT_EQ(choice.metar->stationId, "KNEAR");
    EXPECT_TRUE(choice.metarIsNearest);
    EXPECT_FALSE(RouteBriefingWeatherCard::chooseWeather("KDEP", LatLng{40.0, -105.0}, {far}, {}).metar);
    // Without a position nothing is near.
    EXPECT_FALSE(RouteBriefingWeatherCard::chooseWeather("KALT", std::nullopt, {near}, {}).metar);
}

class RouteBriefingScreenStateTest : public ::testing::Test {
protected:
    test::FilingWorld w;
    RouteBriefingBloc bloc{std::make_unique<WeatherService>(w.server.baseUrl(), w.tokens, w.clock),
                           std::make_shared<test::BriefingFakeAirports>(), w.clock};

    static EditingFlightPlan plan()
    {
        EditingFlightPlan p;
        p.departure = QStringLiteral("KDEP");
        p.destination = QStringLiteral("KDST");
        Waypoint a;
        a.type = WaypointType::airport;
        a.identifier = QStringLiteral("KDEP");
        a.location = {0.0, 0.0};
        Waypoint b = a;
        b.identifier = QStringLiteral("KDST");
        b.location = {0.0, 1.0};
        p.waypoints = {a, b};
        return p;
    }
    static RouteBriefingState loaded()
    {
        RouteBriefingState s;
        s.route = plan();
        s.metars = decltype(s.metars)::loaded({});
        s.tafs = decltype(s.tafs)::loaded({});
        s.windsAloft = decltype(s.windsAloft)::loaded({});
        s.sigmets = decltype(s.sigmets)::loaded({});
        s.pireps = decltype(s.pireps)::loaded({});
        s.tfrs = decltype(s.tfrs)::loaded({});
        s.notams = decltype(s.notams)::loaded({});
        s.convective = decltype(s.convective)::loaded(std::nullopt);
        s.arrival = decltype(s.arrival)::loaded(std::nullopt);
        s.lastUpdated = test::FilingWorld::start().addSecs(-59);
        return s;
    }
    QString text(QWidget& root, const QString& name)
    {
        auto* label = root.findChild<QLabel*>(name);
        return label ? label->text() : QStringLiteral("<missing>");
    }
};

TEST_F(RouteBriefingScreenStateTest, ReviewItemsAndTheirColour)
{
    RouteBriefingScreen screen(plan(), bloc, w.clock, QStringLiteral("brief.example"));
    EXPECT_EQ(text(screen, "key_route_briefing_review_title"), "Review Items");

    RouteBriefingState s = loaded();
    bloc.emit(s);
    EXPECT_EQ(text(screen, "key_route_briefing_age"), "Just now");
    EXPECT_EQ(text(screen, "key_route_briefing_review_title"), "Review Items");
    EXPECT_TRUE(screen.findChild<QLabel*>("key_route_briefing_nothing_flagged"));

    // An IFR field and a failed TFR section: two items, the first one high, so the card is red;
    // the failed section shows its own text in its card.
    Metar ifr;
    ifr.stationId = QStringLiteral("KDEP");
    ifr.visibilityMi = 1.5;
    s.metars = decltype(s.metars)::loaded({ifr});
    s.tfrs = decltype(s.tfrs)::failed(QStringLiteral("Couldn't load TFRs. Pull down to retry."));
    bloc.emit(s);
    EXPECT_EQ(text(screen, "key_route_briefing_review_title"), "Review Items (2)");
    auto* review = screen.findChild<QWidget*>("key_route_briefing_review");
    ASSERT_TRUE(review);
    EXPECT_EQ(review->property("accent").value<QColor>(), QColor::fromRgba(0xFFF87171));
    auto* tfrs = screen.findChild<QWidget*>("key_route_briefing_tfrs");
    ASSERT_TRUE(tfrs);
    auto* error = tfrs->findChild<QLabel*>("route_briefing_error");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text(), "Couldn't load TFRs. Pull down to retry.");
    // Beside the gesture's words, a button the mouse reaches refreshes the briefing as the
    // header's refresh does (which then rests for a second).
    auto* retry = tfrs->findChild<QPushButton*>("route_briefing_retry");
    ASSERT_TRUE(retry);
    auto* headerRefresh = screen.findChild<QToolButton*>("key_route_briefing_refresh");
    ASSERT_TRUE(headerRefresh);
    EXPECT_TRUE(headerRefresh->isEnabled());
    retry->click();
    EXPECT_FALSE(headerRefresh->isEnabled());
    // The refresh's requests (and its winds retries on the manual clock) run out before the test ends.
    for (int i = 0; i < 20; ++i) {
        w.server.waitUntilQuiet(50);
        w.clock.advance(500);
    }
    EXPECT_TRUE(screen.findChild<QWidget*>("key_route_briefing_pireps")->findChild<QLabel*>("route_briefing_empty"));
    bloc.close();
}

TEST_F(RouteBriefingScreenStateTest, NotamsCountOverTheirLocations)
{
    RouteBriefingState s = loaded();
    Notam n;
    n.text = QStringLiteral("RWY 09/27 CLSD");
    s.notams = decltype(s.notams)::loaded({{"KDEP", {n, n, n}}, {"KDST", {n, n}}});
    WindsAloftForecast f = rbForecast("DEN");
    s.windsAloft = decltype(s.windsAloft)::loaded({{"KDEP", {f}}, {"Enroute", {f}}, {"KDST", {f}}});
    bloc.emit(s);
    EditingFlightPlan cruising = plan();
    cruising.cruiseAltitude = 9500;
    RouteBriefingScreen screen(cruising, bloc, w.clock, QStringLiteral("brief.example"));
    auto* notams = screen.findChild<QWidget*>("key_route_briefing_notams");
    ASSERT_TRUE(notams);
    EXPECT_EQ(notams->findChild<QLabel*>("route_briefing_count")->text(), "5");
    EXPECT_EQ(text(screen, "key_route_briefing_notam_count_KDEP"), "3");
    EXPECT_EQ(text(screen, "key_route_briefing_notam_count_KDST"), "2");
    EXPECT_EQ(text(screen, "key_route_briefing_winds_label"), "Entire Route");
    auto* nine = screen.findChild<QWidget*>("key_route_briefing_wind_row_9K");
    ASSERT_TRUE(nine);
    EXPECT_TRUE(nine->property("highlighted").toBool());
    EXPECT_FALSE(screen.findChild<QWidget*>("key_route_briefing_wind_row_12K")->property("highlighted").toBool());
    bloc.close();
}

TEST_F(RouteBriefingScreenStateTest, TheArrivalDiagramTakesTheCardsWidthEvenWithCalmWindAndNoPatternAltitude)
{
    RunwayModel runway;
    runway.designation = QStringLiteral("09/27");
    runway.baseEndId = QStringLiteral("09");
    runway.recipEndId = QStringLiteral("27");
    runway.baseHeading = 90;
    Metar calm;
    calm.stationId = QStringLiteral("KDST");
    calm.windSpeedKt = 0;
    calm.observationTime = kRbNow;
    for (const std::optional<Metar>& metar : {std::optional<Metar>(calm), std::optional<Metar>()}) {
        ArrivalInfo info;
        info.airport.id = QStringLiteral("KDST");
        info.runways = {runway};
        info.metar = metar;
        RouteBriefingState s = loaded();
        s.arrival = decltype(s.arrival)::loaded(info);
        std::unique_ptr<QWidget> card(RouteBriefingCards::arrivalCard(s, plan()));
        card->resize(480, 600);
        card->show();
        QApplication::processEvents();
        auto* diagram = card->findChild<RunwayDiagram*>(QStringLiteral("runway_diagram"));
        ASSERT_TRUE(diagram);
        EXPECT_TRUE(diagram->findChild<QWidget*>(QStringLiteral("runway_diagram_info"))->findChildren<QLabel*>().isEmpty());
        EXPECT_GT(diagram->width(), 300) << "as wide as the card, not as its (empty) info row";
        EXPECT_EQ(diagram->findChild<QWidget*>(QStringLiteral("runway_diagram_drawing"))->height(), 220);
    }
}

} // namespace
} // namespace qm
