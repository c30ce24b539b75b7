#include "presentation/route/nav_log_texts.h"
#include "presentation/route/nav_log_view.h"

#include "data/share/share_service.h"
#include "presentation/common/message_area.h"
#include "presentation/route/nav_log_table_model.h"
#include "support/nav_log_fixture.h"
#include "support/recording_share_sink.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTableView>

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

namespace qm {
namespace {

const QDateTime kNavLogNow(QDate(2026, 3, 6), QTime(9, 0), Qt::UTC);

TEST(NavLogViewTextsTest, WindsWindowLabelsAndColours)
{
    const QDateTime from(QDate(2026, 3, 6), QTime(6, 0), Qt::UTC);
    const QDateTime to(QDate(2026, 3, 6), QTime(12, 0), Qt::UTC);
    const WindsAloftForecast windowed = test::navLogForecast(QStringLiteral("DEN"), {39.8, -104.7}, 270, 20, from, to, to);
    const WindsAloftForecast open = test::navLogForecast(QStringLiteral("DEN"), {39.8, -104.7}, 270, 20, std::nullopt, std::nullopt, to);
    const QColor amber(0xFB, 0xBF, 0x24);
    const QColor cyan(0x22, 0xD3, 0xEE);
    const QColor grey(0x94, 0xA3, 0xB8);
    struct Case {
        std::optional<WindsAloftForecast> forecast;
        QDateTime moment;
        QString chip;
        QColor colour;
    };
    const Case cases[] = {
        {windowed, to, QStringLiteral("DEN winds · expired 12Z"), amber},         // the end is outside
        {windowed, from, QStringLiteral("DEN winds · 06-12Z"), cyan},            // the start is inside
        {windowed, from.addSecs(-60), QStringLiteral("DEN winds · starts 06Z"), amber},
        {open, to.addDays(1), QStringLiteral("DEN winds · 12Z"), cyan},          // no window: never amber
        {std::nullopt, to, QStringLiteral("no winds"), grey},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NavLogTexts::windsSourceText(c.forecast, c.moment), c.chip);
        EXPECT_EQ(NavLogTexts::windsSourceColor(c.forecast, c.moment), c.colour) << c.chip.toStdString();
    }
    // The PDF's line uses a hyphen where the chip has a dot.
    EXPECT_EQ(NavLogTexts::pdfWindsLabel(windowed, from), QStringLiteral("DEN winds - 06-12Z"));
    EXPECT_EQ(NavLogTexts::pdfWindsLabel(std::nullopt, from), QStringLiteral("no winds"));
    EXPECT_EQ(NavLogView::pdfFileName(QStringLiteral("My Trip!")), QStringLiteral("quillmarsh_navlog_My_Trip.pdf"));

    const EditingFlightPlan plan = test::navLogPlan({30, 30});
    const QString inside = NavLogTexts::windsSourceExplanation(plan, windowed, from);
    EXPECT_TRUE(inside.startsWith(QStringLiteral("Headings, groundspeeds, and fuel use the DEN winds aloft forecast (valid 06-12Z), ")));
    EXPECT_TRUE(inside.endsWith(QStringLiteral(" nm from the route midpoint.")));
    EXPECT_EQ(NavLogTexts::windsSourceExplanation(plan, windowed, to),
              QStringLiteral("The departure time falls outside every DEN winds aloft FOR USE window — headings, groundspeeds, and fuel "
                             "fall back to the nearest window (expired 12Z)."));
}

TEST(NavLogViewTextsTest, WindCellsGroundSpeedAndFuelRemaining)
{
    NavLogLeg windy;
    windy.windDirection = 270.4;
    windy.windSpeedKts = 15.2;
    NavLogLeg light;
    light.windSpeedKts = 0;
    NavLogLeg still;
    NavLogTableModel model;
    model.setLegs({windy, light, still});
    const QColor cyan = QColor::fromRgba(NavLogTableModel::windCyan);
    struct Case {
        int row;
        QString wind;
        bool cyanGroundSpeed;
    };
    for (const Case& c : {Case{0, QStringLiteral("270/15"), true}, Case{1, QStringLiteral("L/V"), false}, Case{2, QStringLiteral("--"), false}}) {
        EXPECT_EQ(model.data(model.indexForKey(QStringLiteral("key_navlog_wind_%1").arg(c.row))).toString(), c.wind);
        const QColor gs = model.data(model.index(c.row, NavLogTableModel::gs), Qt::ForegroundRole).value<QColor>();
        EXPECT_EQ(gs == cyan, c.cyanGroundSpeed) << c.wind.toStdString();
    }
    struct Remaining {
        double gallons;
        QRgb colour;
    };
    for (const Remaining& r : {Remaining{4.9, NavLogTableModel::remainingAmber}, Remaining{-0.1, NavLogTableModel::remainingRed},
                               Remaining{5.0, NavLogTableModel::remainingGrey}}) {
        EXPECT_EQ(NavLogTableModel::remainingColor(r.gallons), QColor::fromRgba(r.colour)) << r.gallons;
    }
}

TEST(NavLogViewTextsTest, APerformanceProfileNamedByThePlanIsFlown)
{
    Aircraft aircraft = test::navLogAircraft();
    PerformanceProfile economy;
    economy.name = QStringLiteral("Economy");
    economy.cruiseSpeedKts = 110;
    economy.fuelBurnGph = 8.5;
    aircraft.performanceProfiles = {economy};
    EditingFlightPlan plan = test::navLogPlan({40, 40});
    plan.selectedProfileName = QStringLiteral("Economy");
    const std::optional<Aircraft> flown = NavLogView::effectiveAircraft(aircraft, plan);
    ASSERT_TRUE(flown);
    EXPECT_EQ(flown->cruiseSpeedKts, 110);
    EXPECT_EQ(flown->fuelBurnGph, 8.5);
    plan.selectedProfileName = QStringLiteral("Race");
    EXPECT_EQ(NavLogView::effectiveAircraft(aircraft, plan)->cruiseSpeedKts, 130);
    EXPECT_FALSE(NavLogView::effectiveAircraft(std::nullopt, plan));
}

class NavLogViewWidgetTest : public ::testing::Test {
protected:
    NavLogViewWidgetTest() : m_share(m_temp.path(), std::unique_ptr<ShareSink>(m_sink = new test::RecordingShareSink))
    {
        m_clock.setNowMs(kNavLogNow.toMSecsSinceEpoch());
        m_window.resize(900, 700);
        new MessageArea(&m_window);
        NavLogViewCallbacks callbacks;
        callbacks.onReserveTypeChanged = [this](FuelReserveType type) { m_reserves.push_back(type); };
        callbacks.onPickDepartureTime = [this] { ++m_picks; };
        callbacks.onResetDepartureTime = [this] { ++m_resets; };
        m_view = new NavLogView(m_clock, &m_share, callbacks, &m_window);
        m_view->resize(900, 700);
        m_window.show();
    }

    template <typename T>
    T* find(const QString& key) const
    {
        return m_view->findChild<T*>(key);
    }
    QString text(const QString& key) const
    {
        if (auto* label = find<QLabel>(key)) {
            return label->text();
        }
        return find<QAbstractButton>(key)->text();
    }
    // Waits until the share started by the button has finished.
    bool waitForShare()
    {
        return QTest::qWaitFor([this] { return !m_view->isSharing(); }, 10000);
    }

    test::TempDir m_temp;
    test::RecordingShareSink* m_sink = nullptr;
    ShareService m_share;
    ManualClock m_clock;
    QWidget m_window;
    NavLogView* m_view = nullptr;
    std::vector<FuelReserveType> m_reserves;
    int m_picks = 0;
    int m_resets = 0;
};

TEST_F(NavLogViewWidgetTest, MessagesWithoutAnAircraftOrARoute)
{
    NavLogViewInputs inputs;
    inputs.plan = test::navLogPlan({30});
    m_view->setInputs(inputs);
    EXPECT_FALSE(m_view->navLog());
    EXPECT_EQ(text(QStringLiteral("navlog_message_title")), QStringLiteral("No aircraft selected"));
    EXPECT_EQ(text(QStringLiteral("navlog_message_text")), QStringLiteral("Set a default aircraft in Settings to generate a NavLog."));

    inputs.aircraft = test::navLogAircraft();
    inputs.plan = test::navLogPlan({});
    m_view->setInputs(inputs);
    EXPECT_EQ(text(QStringLiteral("navlog_message_title")), QStringLiteral("Not enough waypoints"));
    EXPECT_EQ(text(QStringLiteral("navlog_message_text")), QStringLiteral("Add at least 2 waypoints to compute a NavLog."));
}

TEST_F(NavLogViewWidgetTest, ALogWithClimbCruiseDescentWindsAndTimes)
{
    NavLogViewInputs inputs;
    inputs.plan = test::navLogPlan({10, 60, 60, 25});
    inputs.plan.name = QStringLiteral("Front Range hop");
    inputs.aircraft = test::navLogAircraft();
    const QDateTime from(QDate(2026, 3, 7), QTime(12, 0), Qt::UTC);
    inputs.forecast = test::navLogForecast(QStringLiteral("DEN"), {39.8, -104.7}, 270, 20, from, from.addSecs(6 * 3600), from);
    inputs.departureTime = QDateTime(QDate(2026, 3, 7), QTime(14, 30), Qt::UTC);
    m_view->setInputs(inputs);
    ASSERT_TRUE(m_view->navLog());
    EXPECT_EQ(text(QStringLiteral("navlog_title")), QStringLiteral("Front Range hop"));
    EXPECT_EQ(text(QStringLiteral("navlog_aircraft")), QStringLiteral("N512SR (C182)"));
    // Departure on another UTC day than now carries its date; the reset mark shows.
    EXPECT_EQ(text(QStringLiteral("key_navlog_departure_time")), QStringLiteral("03-07 14:30Z"));
    EXPECT_FALSE(find<QToolButton>(QStringLiteral("key_navlog_departure_time_reset"))->isHidden());
    EXPECT_EQ(text(QStringLiteral("key_navlog_winds_source")), QStringLiteral("DEN winds · 12-18Z"));
    EXPECT_EQ(text(QStringLiteral("key_navlog_arrival_time")), m_view->navLog()->arrivalTimeFormatted());
    EXPECT_EQ(text(QStringLiteral("navlog_total_distance")), QStringLiteral("155 nm"));

    NavLogTableModel* model = m_view->tableModel();
    ASSERT_EQ(model->rowCount(), 4);
    const auto wptColour = [&](int row) { return model->data(model->indexForKey(QStringLiteral("key_navlog_row_%1").arg(row)), Qt::ForegroundRole).value<QColor>(); };
    EXPECT_EQ(wptColour(0), QColor::fromRgba(NavLogTableModel::climbGreen));
    EXPECT_EQ(wptColour(1), QColor(Qt::white));
    EXPECT_EQ(wptColour(3), QColor::fromRgba(NavLogTableModel::descentBlue));
    EXPECT_EQ(model->data(model->indexForKey(QStringLiteral("key_navlog_row_0"))).toString(), QStringLiteral("WP0\nWP1"));
    EXPECT_EQ(model->data(model->indexForKey(QStringLiteral("key_navlog_wind_1"))).toString(), QStringLiteral("270/20"));
    EXPECT_EQ(model->data(model->indexForKey(QStringLiteral("key_navlog_dist_1"))).toString(), QStringLiteral("60.0"));
    EXPECT_EQ(model->data(model->indexForKey(QStringLiteral("key_navlog_eta_3"))).toString(), m_view->navLog()->arrivalTimeFormatted());

    // The departure button and its reset call back; the panel keeps the time.
    QTest::mouseClick(find<QPushButton>(QStringLiteral("key_navlog_departure_time")), Qt::LeftButton);
    QTest::mouseClick(find<QToolButton>(QStringLiteral("key_navlog_departure_time_reset")), Qt::LeftButton);
    EXPECT_EQ(m_picks, 1);
    EXPECT_EQ(m_resets, 1);

    // Same UTC day as now: the time alone. No departure: "Now" and no reset mark.
    inputs.departureTime = QDateTime(QDate(2026, 3, 6), QTime(14, 30), Qt::UTC);
    m_view->setInputs(inputs);
    EXPECT_EQ(text(QStringLiteral("key_navlog_departure_time")), QStringLiteral("14:30Z"));
    inputs.departureTime.reset();
    m_view->setInputs(inputs);
    EXPECT_EQ(text(QStringLiteral("key_navlog_departure_time")), QStringLiteral("Now"));
    EXPECT_TRUE(find<QToolButton>(QStringLiteral("key_navlog_departure_time_reset"))->isHidden());
}

TEST_F(NavLogViewWidgetTest, TheFuelPlanSaysInWordsWhenItFallsShort)
{
    NavLogViewInputs inputs;
    inputs.plan = test::navLogPlan({50, 50, 50}, 8500, {QStringLiteral("KAPA"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("KSLN")});
    inputs.reserveType = FuelReserveType::vfrDay;
    const auto warning = [&] { return find<QLabel>(QStringLiteral("navlog_fuel_warning")); };
    // Plenty: no warning, and the fuel on board the log starts from is shown.
    inputs.aircraft = test::navLogAircraft(56);
    m_view->setInputs(inputs);
    EXPECT_EQ(text(QStringLiteral("navlog_fuel_on_board")), QStringLiteral("56.0 gal"));
    EXPECT_TRUE(warning()->isHidden());
    // Enough for the trip, not for the reserve.
    const double trip = m_view->navLog()->totalFuelGal();
    inputs.aircraft = test::navLogAircraft(trip + 1);
    m_view->setInputs(inputs);
    EXPECT_FALSE(warning()->isHidden());
    EXPECT_TRUE(warning()->text().startsWith(QStringLiteral("Below the reserve: 1.0 gal left at KSLN"))) << warning()->text().toStdString();
    // Dry before the second waypoint.
    inputs.aircraft = test::navLogAircraft(m_view->navLog()->legs.front().legFuelGal + 0.5);
    m_view->setInputs(inputs);
    EXPECT_TRUE(warning()->text().startsWith(QStringLiteral("Not enough fuel: the tanks run dry before B"))) << warning()->text().toStdString();
}

TEST_F(NavLogViewWidgetTest, ANarrowPanelKeepsTimeAndFuelToGoInSight)
{
    NavLogViewInputs inputs;
    inputs.plan = test::navLogPlan({50, 50});
    inputs.aircraft = test::navLogAircraft();
    m_view->setInputs(inputs);
    QTableView* table = find<QTableView>(QStringLiteral("navlog_table"));
    for (int c = 0; c < NavLogTableModel::columnCount_; ++c) {
        EXPECT_FALSE(table->isColumnHidden(c)) << c;
    }
    EXPECT_EQ(text(QStringLiteral("navlog_legend")), QStringLiteral("Courses and headings are true."));
    m_window.resize(376, 700);
    m_view->resize(376, 700);
    QApplication::processEvents();
    for (const int c : {NavLogTableModel::wpt, NavLogTableModel::hdg, NavLogTableModel::ete, NavLogTableModel::fuel, NavLogTableModel::rem}) {
        EXPECT_FALSE(table->isColumnHidden(c)) << c;
    }
    int shownWidth = 0;
    for (int c = 0; c < NavLogTableModel::columnCount_; ++c) {
        shownWidth += table->isColumnHidden(c) ? 0 : table->columnWidth(c);
    }
    EXPECT_LE(shownWidth, 376);
    EXPECT_TRUE(text(QStringLiteral("navlog_legend")).contains(QStringLiteral("Widen the panel for TAS")));
}

TEST_F(NavLogViewWidgetTest, TheReserveChipsReportANewRuleOnly)
{
    NavLogViewInputs inputs;
    inputs.plan = test::navLogPlan({50, 50});
    inputs.aircraft = test::navLogAircraft();
    inputs.reserveType = FuelReserveType::vfrDay;
    m_view->setInputs(inputs);
    const QString day = text(QStringLiteral("navlog_reserve_fuel"));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("key_navlog_reserve_vfrDay")), Qt::LeftButton);
    EXPECT_TRUE(m_reserves.empty());
    QTest::mouseClick(find<QPushButton>(QStringLiteral("key_navlog_reserve_vfrNight")), Qt::LeftButton);
    ASSERT_EQ(m_reserves, std::vector<FuelReserveType>{FuelReserveType::vfrNight});
    // The panel hands the rule back: reserve and total change, trip fuel does not.
    const QString trip = text(QStringLiteral("navlog_trip_fuel"));
    inputs.reserveType = FuelReserveType::vfrNight;
    m_view->setInputs(inputs);
    EXPECT_EQ(text(QStringLiteral("navlog_trip_fuel")), trip);
    EXPECT_NE(text(QStringLiteral("navlog_reserve_fuel")), day);
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("key_navlog_reserve_vfrNight"))->property("selected").toBool());
}

TEST_F(NavLogViewWidgetTest, SharesThePdfNamedAfterThePlan)
{
    NavLogViewInputs inputs;
    inputs.plan = test::navLogPlan({40, 40});
    inputs.plan.name = QStringLiteral("My Trip!");
    inputs.aircraft = test::navLogAircraft();
    m_view->setInputs(inputs);
    QTest::mouseClick(find<QToolButton>(QStringLiteral("key_share_navlog_pdf")), Qt::LeftButton);
    ASSERT_TRUE(waitForShare());
    ASSERT_EQ(m_sink->shares.size(), 1u);
    const ShareContent& shared = m_sink->shares.front().content;
    ASSERT_TRUE(shared.file);
    EXPECT_TRUE(shared.file->path.endsWith(QStringLiteral("/quillmarsh_navlog_My_Trip.pdf")));
    EXPECT_EQ(shared.file->mimeType, QStringLiteral("application/pdf"));
    EXPECT_EQ(shared.subject, QStringLiteral("NavLog My Trip!"));
    EXPECT_TRUE(m_sink->shares.front().fileBytes.startsWith("%PDF"));
}

TEST_F(NavLogViewWidgetTest, AFailedShareTellsThePilotWhy)
{
    NavLogViewInputs inputs;
    inputs.plan = test::navLogPlan({40, 40});
    inputs.aircraft = test::navLogAircraft();
    m_view->setInputs(inputs);
    m_sink->failWith = QStringLiteral("no share sheet on this desktop");
    QTest::mouseClick(find<QToolButton>(QStringLiteral("key_share_navlog_pdf")), Qt::LeftButton);
    ASSERT_TRUE(waitForShare());
    MessageArea* messages = MessageArea::of(m_view);
    ASSERT_TRUE(messages);
    EXPECT_EQ(messages->kind(), MessageArea::Kind::error);
    EXPECT_TRUE(messages->text().contains(QStringLiteral("no share sheet on this desktop"))) << messages->text().toStdString();
    // The button is ready for another try.
    EXPECT_TRUE(find<QToolButton>(QStringLiteral("key_share_navlog_pdf"))->isEnabled());
}

} // namespace
} // namespace qm
