/*
 * Runs the route advisor sheet in a real window, with local routes from an in-memory fake and
 * flight service routes handed in by the test. The fixture's open() builds the inputs, shows the
 * sheet and returns once loading has ended, so a test fills the fake first and then reads the
 * sheet through its named child labels. Applied routes come back through a callback into
 * m_applied. The last test builds the preview map alone, without the fixture.
 */
#include "presentation/route/route_advisor_sheet.h"

#include "data/aviation/route_advisor_local_data_source.h"
#include "data/flight_plan/waypoint_search_service.h"
#include "support/fake_waypoint_sources.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QToolButton>

namespace qm {
namespace {

// Answers with whatever its fields hold when the sheet asks. The sheet asks while open() is
// running, so a test sets these fields before it calls open().
class AdvisorFakeRoutes : public RouteAdvisorLocalDataSource {
public:
    QList<SuggestedRoute> routes;
    bool hasData = true;
    bool failing = false;
    QCoro::Task<QList<SuggestedRoute>> getSuggestedRoutes(QString, QString, LatLng, LatLng) override
    {
        // Thrown inside a coroutine, the exception is kept in the task and reaches the sheet when
        // it awaits the answer, much as a failing query would.
        if (failing) {
            throw std::runtime_error("database is locked");
        }
        QList<SuggestedRoute> answer = routes;
        co_return answer;
    }
    QCoro::Task<bool> hasRouteData() override
    {
        if (failing) {
            throw std::runtime_error("database is locked");
        }
        co_return hasData;
    }
};

// The end points match the departure and destination that open() passes, so a suggestion belongs
// to the flight the sheet is opened for.
SuggestedRoute suggestion(SuggestedRouteSource source, QString route, QString type = QStringLiteral("L"))
{
    SuggestedRoute r;
    r.source = source;
    r.route = std::move(route);
    r.type = std::move(type);
    r.origin = QStringLiteral("KSFO");
    r.destination = QStringLiteral("KLAX");
    return r;
}

class RouteAdvisorSheetTest : public ::testing::Test {
protected:
    RouteAdvisorSheetTest()
    {
        // The fake resolves identifiers of airports only.
        m_world.airports = {test::FakeWaypointWorld::airport("SNS", "KSNS", "Salinas Municipal", {36.66, -121.6})};
        m_routes = std::make_shared<AdvisorFakeRoutes>();
        m_window.resize(560, 700);
        // A child widget counts as visible when its window is shown too; the caption check with
        // isVisible() depends on this.
        m_window.show();
    }
    // Returns a sheet that has finished loading. A null altitude stands for a flight without a
    // cruise altitude, and an empty live list for a flight service with no routes.
    RouteAdvisorSheet* open(std::optional<int> altitude, QList<SuggestedRoute> live = {})
    {
        RouteAdvisorInputs inputs;
        inputs.departureId = QStringLiteral("KSFO");
        inputs.destinationId = QStringLiteral("KLAX");
        inputs.departureLocation = {37.62, -122.38};
        inputs.destinationLocation = {33.94, -118.41};
        inputs.cruiseAltitude = altitude;
        inputs.routeDataSource = m_routes;
        inputs.resolver = std::make_shared<RouteStringResolver>(m_world.service());
        // The list is captured by value and the coroutine reaches co_return without suspending, so
        // it depends neither on the caller's argument nor on a later turn of the event loop.
        inputs.loadFlightServiceRoutes = [live]() -> QCoro::Task<QList<SuggestedRoute>> { co_return live; };
        auto* sheet = new RouteAdvisorSheet(inputs, [this](RouteAdvisorResult r) { m_applied.push_back(r); }, &m_window);
        sheet->resize(540, 680);
        sheet->show();
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method has to
        // return the sheet.
        EXPECT_TRUE(test::waitUntil([&] { return !sheet->isLoading(); }));
        QApplication::processEvents();
        return sheet;
    }
    // Gives null when the sheet has no label of that name; tests use that to show that a badge or
    // note was not built at all.
    QLabel* label(RouteAdvisorSheet* sheet, const QString& name) { return sheet->findChild<QLabel*>(name); }

    test::FakeWaypointWorld m_world;
    std::shared_ptr<AdvisorFakeRoutes> m_routes;
    QWidget m_window;
    std::vector<RouteAdvisorResult> m_applied;
};

TEST_F(RouteAdvisorSheetTest, ACodedRouteAtEightThousandFeetIsAJetRoute)
{
    m_routes->routes = {suggestion(SuggestedRouteSource::cdr, QStringLiteral("KSFO SNS J88 KLAX"), QStringLiteral("CDR"))};
    RouteAdvisorSheet* sheet = open(8000);
    // Stops the test here if the badge is missing, since the next line reads through the pointer.
    ASSERT_TRUE(label(sheet, QStringLiteral("route_fit_badge_0")));
    EXPECT_EQ(label(sheet, QStringLiteral("route_fit_badge_0"))->text(), QStringLiteral("Jet route"));
    EXPECT_TRUE(label(sheet, QStringLiteral("route_advisor_mismatch_note")));
    EXPECT_TRUE(label(sheet, QStringLiteral("route_advisor_section_cdr")));
}

TEST_F(RouteAdvisorSheetTest, WithoutAltitudeOrSpeedNothingIsRated)
{
    m_routes->routes = {suggestion(SuggestedRouteSource::cdr, QStringLiteral("KSFO SNS J88 KLAX"), QStringLiteral("CDR"))};
    // The inputs built by open() carry no speed either, so nothing is left to rate the same coded
    // route by.
    RouteAdvisorSheet* sheet = open(std::nullopt);
    EXPECT_FALSE(label(sheet, QStringLiteral("route_fit_badge_0")));
    EXPECT_FALSE(label(sheet, QStringLiteral("route_advisor_mismatch_note")));
}

TEST_F(RouteAdvisorSheetTest, PreviewCaptionsAndAnEmptyRouteText)
{
    EXPECT_EQ(RouteAdvisorSheet::previewCaption({}), QStringLiteral("Tap the route to apply it"));
    EXPECT_EQ(RouteAdvisorSheet::previewCaption({QStringLiteral("X1"), QStringLiteral("X2")}),
              QStringLiteral("Partial preview — X1, X2 not plottable · filed route text is unaffected"));
    // Row 0 has an empty route text. Row 1 has one name the fake knows, SNS, and one it doesn't,
    // BOGUS.
    m_routes->routes = {suggestion(SuggestedRouteSource::preferred, QString()), suggestion(SuggestedRouteSource::preferred, QStringLiteral("SNS BOGUS"))};
    RouteAdvisorSheet* sheet = open(std::nullopt);
    EXPECT_FALSE(sheet->findChild<QToolButton*>(QStringLiteral("route_preview_0"))->isEnabled());
    sheet->togglePreview(1);
    QLabel* caption = nullptr;
    // The predicate stores the label it finds in caption, so the pointer is set for the check
    // below once the wait succeeds.
    ASSERT_TRUE(test::waitUntil([&] { return (caption = label(sheet, QStringLiteral("route_preview_caption"))) != nullptr && caption->isVisible(); }));
    EXPECT_EQ(caption->text(), QStringLiteral("Partial preview — BOGUS not plottable · filed route text is unaffected"));
    // Applying the row with the empty text must still report one result, with no waypoints in it.
    auto apply = sheet->apply(m_routes->routes[0]);
    test::runTask(std::move(apply));
    ASSERT_EQ(m_applied.size(), 1U);
    EXPECT_TRUE(m_applied[0].waypoints.empty());
}

TEST_F(RouteAdvisorSheetTest, AFailedLocalQuerySaysSoAndStillTakesFlightServiceRoutes)
{
    m_routes->failing = true;
    RouteAdvisorSheet* sheet = open(std::nullopt);
    ASSERT_TRUE(label(sheet, QStringLiteral("route_advisor_empty")));
    EXPECT_TRUE(label(sheet, QStringLiteral("route_advisor_empty"))->text().startsWith(QStringLiteral("Route data isn't in your aviation database yet.")));
    EXPECT_TRUE(sheet->localQueryFailed());

    // The local query still fails for this second sheet, so its single route can have come from
    // the live list alone. Labels are looked up per sheet, which keeps the first sheet's labels
    // out of the result.
    RouteAdvisorSheet* withLive = open(std::nullopt, {suggestion(SuggestedRouteSource::flightService, QStringLiteral("SNS"), QStringLiteral("REC"))});
    ASSERT_TRUE(test::waitUntil([&] { return withLive->routes().size() == 1; }));
    QApplication::processEvents();
    EXPECT_TRUE(label(withLive, QStringLiteral("route_advisor_section_flightService")));
}

TEST(PreviewMapTest, FewerThanTwoPositionsDrawNothing)
{
    // One line with one point and no separate points makes one position, too few to draw.
    PreviewMap map({PreviewMapLine{{LatLng{1, 1}}, Qt::magenta, false}}, {}, 200);
    EXPECT_FALSE(map.isPlottable());
    ASSERT_TRUE(map.findChild<QLabel*>(QStringLiteral("preview_map_empty")));
    EXPECT_EQ(map.findChild<QLabel*>(QStringLiteral("preview_map_empty"))->text(), QStringLiteral("No plottable fixes to draw"));
    // The same one-point line plus one separate point makes two positions. The count runs over
    // lines and points together, not within one line.
    PreviewMap two({PreviewMapLine{{LatLng{1, 1}}, Qt::magenta, false}}, {LatLng{2, 2}}, 200);
    EXPECT_TRUE(two.isPlottable());
}

} // namespace
} // namespace qm
