/*
 * Checks the route panel from its pure rules up to whole interactions. The first tests cover size
 * limits, margins, departure labels and forecast windows without building a panel. The fixture
 * then places a panel in a shown window on a manual clock, and setRoute hands it a plan, an
 * optional aircraft and a winds lookup that answers from m_forecast. Tests change the departure
 * time, the view or the profile, then read the panel's widgets, the callbacks' records or the
 * message area. The departure time and the reserve rule are held by the panel and shared with its
 * log view, so changes made in the log are checked on both.
 */
#include "presentation/route/floating_route_panel.h"

#include "domain/weather/winds_aloft_forecast.h"
#include "presentation/common/message_area.h"
#include "presentation/route/empty_stats_row.h"
#include "presentation/route/flight_stats_row.h"
#include "presentation/route/nav_log_table_model.h"
#include "presentation/route/nav_log_texts.h"
#include "presentation/route/nav_log_view.h"
#include "presentation/route/route_profile_view.h"
#include "support/nav_log_fixture.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>

namespace qm {
namespace {

Waypoint routePoint(const QString& id, WaypointType type, LatLng at)
{
    Waypoint w;
    w.type = type;
    w.identifier = id;
    w.location = at;
    return w;
}

TEST(FloatingRoutePanelGeometryTest, HeightLimitFollowsTheWindow)
{
    // The first column is the window size, the second says whether a tall view is shown, and the
    // third is the expected limit. A height of 499 takes the short rule and 500 does not; under
    // the short rule the tall flag makes no difference.
    struct Case {
        QSizeF screen;
        bool tall;
        double limit;
    };
    const Case cases[] = {
        {{800, 499}, false, 409}, {{800, 499}, true, 409},   // short windows: H - 90
        {{800, 500}, false, 200}, {{800, 500}, true, 300},   // shorter side below 600: 0.4 / 0.6
        {{1280, 800}, false, 440}, {{1280, 800}, true, 640}, // H of 800: 0.55 / 0.8
        {{700, 650}, false, 357.5},                          // shorter side of 650 counts as large
    };
    // For 700 by 650 the shorter side reaches 600, so the larger share applies: 650 × 0.55 =
    // 357.5.
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(FloatingRoutePanel::heightLimit(c.screen, c.tall), c.limit) << c.screen.width() << "x" << c.screen.height();
    }
    EXPECT_DOUBLE_EQ(FloatingRoutePanel::routePanelGeometry({1280, 800}).right, 60.0);
    EXPECT_DOUBLE_EQ(FloatingRoutePanel::routePanelGeometry({800, 800}).right, 4.0);
    EXPECT_DOUBLE_EQ(FloatingRoutePanel::routePanelGeometry({600, 900}).left, 4.0);
    // A narrow window gives the panel no fixed width.
    EXPECT_FALSE(FloatingRoutePanel::routePanelGeometry({600, 900}).width.has_value());
}

TEST(NavLogViewTest, DepartureLabelsAndForUseWindows)
{
    const QDateTime now(QDate(2026, 3, 7), QTime(9, 0), Qt::UTC);
    EXPECT_EQ(NavLogTexts::departureTimeLabel(std::nullopt, now), QStringLiteral("Now"));
    // Seconds are rounded to the nearest minute, so 14:29:40 reads 14:30Z. A departure on another
    // day than now has the month and day put in front.
    EXPECT_EQ(NavLogTexts::departureTimeLabel(QDateTime(QDate(2026, 3, 7), QTime(14, 29, 40), Qt::UTC), now), QStringLiteral("14:30Z"));
    EXPECT_EQ(NavLogTexts::departureTimeLabel(QDateTime(QDate(2026, 3, 8), QTime(2, 5), Qt::UTC), now), QStringLiteral("03-08 02:05Z"));
    WindsAloftForecast forecast;
    // A forecast without bounds is never reported as outside its window.
    EXPECT_FALSE(NavLogTexts::isOutsideForUseWindow(forecast, now));
    forecast.validFrom = now;
    forecast.validTo = now.addSecs(6 * 3600);
    EXPECT_FALSE(NavLogTexts::isOutsideForUseWindow(forecast, now));
    EXPECT_TRUE(NavLogTexts::isOutsideForUseWindow(forecast, now.addSecs(-1)));
    // The window includes its start but not its end, so exactly six hours later already counts as
    // outside.
    EXPECT_TRUE(NavLogTexts::isOutsideForUseWindow(forecast, now.addSecs(6 * 3600)));
}

// Hosts the panel with null in place of two of its services, which shows what it can do without
// them. The clock stands at 14:00 UTC until a test moves it, so expected labels can be written out
// in full.
class FloatingRoutePanelTest : public ::testing::Test {
protected:
    FloatingRoutePanelTest()
    {
        m_clock.setNowMs(QDateTime(QDate(2026, 3, 7), QTime(14, 0), Qt::UTC).toMSecsSinceEpoch());
        m_window.resize(900, 800);
        // The message area is a child of the window, where MessageArea::of finds it when the panel
        // has something to explain.
        new MessageArea(&m_window);
        FloatingRoutePanelCallbacks callbacks;
        callbacks.onProfileSelected = [this](std::optional<QString> name) { m_profiles.push_back(name); };
        callbacks.actions.onClear = [this] { ++m_clears; };
        m_panel = new FloatingRoutePanel(nullptr, m_clock, nullptr, callbacks, &m_window);
        m_panel->setGeometry(4, 4, 800, 300);
        // The window must be shown, because isVisible() on a child is false while its window is
        // hidden.
        m_window.show();
    }

    // Replaces the panel's whole input, so a second call acts like an edit of the route. An
    // aircraft or profile left out of the call is cleared, not kept.
    void setRoute(std::vector<Waypoint> waypoints, std::optional<Aircraft> aircraft = std::nullopt, std::optional<QString> profile = std::nullopt)
    {
        FloatingRoutePanelInputs inputs;
        EditingFlightPlan plan;
        plan.waypoints = std::move(waypoints);
        plan.selectedProfileName = profile;
        inputs.flightPlan = plan;
        inputs.selectedAircraft = aircraft;
        // The lookup reads m_forecast when it is called, so a test can set the forecast before or
        // after the route. It ignores the requested time and records the position asked for.
        inputs.windsAloftForTime = [this](LatLng at, QDateTime) -> std::optional<WindsAloftForecast> {
            m_windsAskedAt.push_back(at);
            return m_forecast;
        };
        m_panel->setInputs(inputs);
    }

    // Declared before m_window and so destroyed after it, which keeps the clock alive for as long
    // as the panel that was given it.
    ManualClock m_clock;
    QWidget m_window;
    FloatingRoutePanel* m_panel = nullptr;
    std::vector<std::optional<QString>> m_profiles;
    std::vector<LatLng> m_windsAskedAt;
    std::optional<WindsAloftForecast> m_forecast;
    int m_clears = 0;
};

TEST_F(FloatingRoutePanelTest, OneWaypointKeepsTheTallViewsAndCentreRouteDisabled)
{
    setRoute({routePoint(QStringLiteral("KAPA"), WaypointType::airport, {39.57, -104.85})});
    auto* navLog = m_panel->findChild<QPushButton*>(QStringLiteral("key_route_view_toggle_navlog"));
    auto* profile = m_panel->findChild<QPushButton*>(QStringLiteral("key_route_profile_button"));
    ASSERT_TRUE(navLog && profile);
    for (QPushButton* segment : {navLog, profile}) {
        EXPECT_FALSE(segment->isEnabled());
        EXPECT_EQ(segment->toolTip(), QStringLiteral("add 2+ waypoints"));
    }
    EXPECT_FALSE(m_panel->findChild<QToolButton*>(QStringLiteral("key_route_zoom_button"))->isEnabled());
    EXPECT_TRUE(m_panel->actionRow()->button(QStringLiteral("Clear"))->isEnabled());
    // Asking for the log directly must fail as well; disabling the button alone would not stop a
    // call to setView.
    m_panel->setView(FloatingRoutePanel::View::navLog);
    EXPECT_EQ(m_panel->shownView(), FloatingRoutePanel::View::route);
    // The winds are looked up at the only waypoint.
    m_windsAskedAt.clear();
    m_panel->windsForDeparture();
    ASSERT_EQ(m_windsAskedAt.size(), 1U);
    EXPECT_EQ(m_windsAskedAt.front(), (LatLng{39.57, -104.85}));
}

TEST_F(FloatingRoutePanelTest, DepartureTimeClampsAndResets)
{
    setRoute({routePoint(QStringLiteral("KAPA"), WaypointType::airport, {39.57, -104.85}),
              routePoint(QStringLiteral("KASE"), WaypointType::airport, {39.22, -106.87})});
    auto* label = m_panel->findChild<QPushButton*>(QStringLiteral("key_navlog_departure_time"));
    auto* reset = m_panel->findChild<QToolButton*>(QStringLiteral("key_navlog_departure_time_reset"));
    EXPECT_EQ(label->text(), QStringLiteral("Now"));
    EXPECT_FALSE(reset->isVisible());
    // Local time is used here on purpose. QDateTime compares instants, so the checks hold in any
    // time zone, while the label is written in UTC.
    const QDateTime now = m_clock.now().toLocalTime();
    m_panel->setDepartureTime(now.addSecs(-3600));
    EXPECT_EQ(m_panel->departureTime(), now);
    // 30 hours ahead is cut to 24, which lands on 8 March at 14:00Z. The label therefore carries
    // the date.
    m_panel->setDepartureTime(now.addSecs(30 * 3600));
    EXPECT_EQ(m_panel->departureTime(), now.addSecs(86'400));
    EXPECT_EQ(label->text(), QStringLiteral("03-08 14:00Z"));
    EXPECT_TRUE(reset->isVisible());
    // The reset removes the chosen time instead of storing the present one, so the label returns
    // to Now and the button hides itself.
    QTest::mouseClick(reset, Qt::LeftButton);
    EXPECT_FALSE(m_panel->departureTime().has_value());
    EXPECT_EQ(label->text(), QStringLiteral("Now"));
    EXPECT_FALSE(reset->isVisible());
}

TEST_F(FloatingRoutePanelTest, WindsOutsideTheirWindowAreExplained)
{
    WindsAloftForecast forecast;
    forecast.stationId = QStringLiteral("DEN");
    forecast.validFrom = m_clock.now();
    forecast.validTo = m_clock.now().addSecs(3 * 3600);
    m_forecast = forecast;
    setRoute({routePoint(QStringLiteral("KAPA"), WaypointType::airport, {39.57, -104.85}),
              routePoint(QStringLiteral("KASE"), WaypointType::airport, {39.22, -106.87})});
    // Five hours ahead is within the 24 hours allowed, so it is not clamped, but it lies past the
    // forecast's end at three hours. That triggers the message, which names the station from the
    // forecast.
    m_panel->setDepartureTime(m_clock.now().toLocalTime().addSecs(5 * 3600));
    EXPECT_EQ(MessageArea::of(m_panel)->text(),
              QStringLiteral("No DEN winds aloft FOR USE window covers the selected departure — wind calculations use the nearest window instead."));
}

TEST_F(FloatingRoutePanelTest, BaseInTheProfileMenuClearsTheProfile)
{
    Aircraft aircraft;
    aircraft.id = QStringLiteral("a1");
    aircraft.tailNumber = QStringLiteral("N123AB");
    aircraft.performanceProfiles = {{QStringLiteral("Economy"), 120, 8, false}, {QStringLiteral("Fast"), 140, 11, true}};
    setRoute({routePoint(QStringLiteral("KAPA"), WaypointType::airport, {39.57, -104.85})}, aircraft, QStringLiteral("Fast"));
    auto* chip = m_panel->findChild<QPushButton*>(QStringLiteral("route_profile_chip"));
    // One waypoint is enough for the chip: it depends on the aircraft and its profiles, not on a
    // complete route.
    ASSERT_TRUE(chip && chip->isVisible());
    EXPECT_EQ(chip->text(), QStringLiteral("Fast"));
    QMenu* menu = m_panel->openProfileMenu();
    ASSERT_TRUE(menu);
    QStringList entries;
    for (QAction* action : menu->actions()) {
        entries << action->text();
    }
    // Base comes first and is not one of the aircraft's profiles, so two profiles give three
    // entries.
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Base"), QStringLiteral("Economy"), QStringLiteral("Fast")}));
    menu->actions().front()->trigger();
    ASSERT_EQ(m_profiles.size(), 1U);
    // Choosing Base is reported as an empty optional, not as a profile called Base.
    EXPECT_FALSE(m_profiles.front().has_value());
    menu->close();
}

TEST_F(FloatingRoutePanelTest, FiguresAndTheLogFollowTheRoute)
{
    // One point: the hint instead of the figures.
    setRoute({routePoint(QStringLiteral("KAPA"), WaypointType::airport, {39.57, -104.85})});
    // isHidden() tells which of the two rows the panel has switched off, without depending on the
    // window being shown.
    EXPECT_TRUE(m_panel->statsRow()->isHidden());
    EXPECT_FALSE(m_panel->emptyStatsRow()->isHidden());

    const EditingFlightPlan plan = test::navLogPlan({10, 60, 25});
    setRoute(plan.waypoints, test::navLogAircraft());
    EXPECT_FALSE(m_panel->statsRow()->isHidden());
    EXPECT_TRUE(m_panel->emptyStatsRow()->isHidden());
    // The three numbers given to the plan add up to this figure: 10 + 60 + 25 = 95.
    EXPECT_EQ(m_panel->statsRow()->items()[0].value, QStringLiteral("95 nm"));
    EXPECT_TRUE(m_panel->statsRow()->items()[1].active);

    // The log is offered without any service; the profile only with its holder.
    EXPECT_TRUE(m_panel->isViewAvailable(FloatingRoutePanel::View::navLog));
    EXPECT_FALSE(m_panel->isViewAvailable(FloatingRoutePanel::View::profile));
    // Clicking the toggle covers the path from button to view, and the log view is looked at only
    // once it is shown.
    QTest::mouseClick(m_panel->findChild<QPushButton*>(QStringLiteral("key_route_view_toggle_navlog")), Qt::LeftButton);
    ASSERT_EQ(m_panel->shownView(), FloatingRoutePanel::View::navLog);
    ASSERT_TRUE(m_panel->navLogView());
    ASSERT_TRUE(m_panel->navLogView()->navLog());
    // One row for each of the three legs.
    EXPECT_EQ(m_panel->navLogView()->tableModel()->rowCount(), 3);
    // The day VFR reserve is the starting rule, so the click below makes a real change.
    EXPECT_EQ(m_panel->navLogView()->inputs().reserveType, FuelReserveType::vfrDay);
    // The reserve rule chosen in the log stays with the panel and comes back to the log.
    QTest::mouseClick(m_panel->navLogView()->findChild<QPushButton*>(QStringLiteral("key_navlog_reserve_ifr")), Qt::LeftButton);
    EXPECT_EQ(m_panel->reserveType(), FuelReserveType::ifr);
    EXPECT_EQ(m_panel->navLogView()->inputs().reserveType, FuelReserveType::ifr);
    // The log's departure reset clears the panel's time.
    m_panel->setDepartureTime(QDateTime(QDate(2026, 3, 7), QTime(16, 0), Qt::UTC));
    EXPECT_EQ(m_panel->navLogView()->inputs().departureTime, m_panel->departureTime());
    QTest::mouseClick(m_panel->navLogView()->findChild<QToolButton*>(QStringLiteral("key_navlog_departure_time_reset")), Qt::LeftButton);
    EXPECT_FALSE(m_panel->departureTime());

    // Down to one point, the panel goes back to the route view.
    setRoute({plan.waypoints.front()}, test::navLogAircraft());
    EXPECT_EQ(m_panel->shownView(), FloatingRoutePanel::View::route);
}

} // namespace
} // namespace qm
