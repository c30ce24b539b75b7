/*
 * Puts the route row in a window and works it with clicks, keys and direct calls, then checks
 * which callbacks it made and which chips and boxes it shows. The callbacks only record what they
 * are told, so the row keeps the waypoints given by setWaypoints() even after a submit, reorder or
 * removal. Submitted identifiers are answered from m_answer, at once or, with m_hold set, when
 * m_gate opens. The row replaces its child widgets when it rebuilds, so the lookup helpers first
 * carry out pending deletions.
 */
#include "presentation/route/route_row.h"

#include "presentation/route/route_procedure_chip.h"
#include "presentation/route/route_waypoint_chip.h"
#include "support/coroutine_gate.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace qm {
namespace {

// The points share one position, since these tests depend on type, identifier, procedure and
// order.
Waypoint rowPoint(const QString& id, WaypointType type = WaypointType::fix, std::optional<QString> procedure = std::nullopt)
{
    Waypoint w;
    w.type = type;
    w.identifier = id;
    w.location = {39.0, -105.0};
    w.procedureId = procedure;
    return w;
}

class RouteRowTest : public ::testing::Test {
protected:
    RouteRowTest()
    {
        RouteRowCallbacks callbacks;
        callbacks.onReorderWaypoints = [this](int from, int to) { m_reorders.push_back({from, to}); };
        callbacks.onRemoveWaypoint = [this](int index) { m_removed.push_back(index); };
        callbacks.onSubmitIdentifier = [this](QString identifier, std::optional<int> insertAt) -> QCoro::Task<bool> {
            m_submitted.push_back({identifier, insertAt});
            // Without m_hold the coroutine runs through without suspending, which is why most
            // tests can check the outcome right after type() returns.
            if (m_hold) {
                auto waiting = m_gate.wait();
                co_await waiting;
            }
            co_return m_answer;
        };
        m_row = new RouteRow(nullptr, m_clock, callbacks, &m_window);
        // A fixed size gives the chips real positions for the pointer tests.
        m_row->setGeometry(0, 0, 700, 120);
        m_window.resize(720, 200);
        m_window.show();
    }
    // Opens the gate while the fixture's members still exist, because a held submission goes on to
    // read m_answer after it wakes.
    ~RouteRowTest() override
    {
        m_hold = false;
        m_gate.open();
    }
    QWidget* child(const QString& name) const
    {
        // A widget given to deleteLater() stays a child until its deletion event is handled.
        // Without this a box from an earlier build could be found and a check for its absence
        // would fail.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return m_row->findChild<QWidget*>(name);
    }
    std::vector<RouteWaypointChip*> chips() const
    {
        // The chips of earlier builds are deleted later; the loop's pending deletions go first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::vector<RouteWaypointChip*> out;
        for (RouteWaypointChip* chip : m_row->findChildren<RouteWaypointChip*>()) {
            out.push_back(chip);
        }
        // findChildren() follows the object tree, not the route, so the chips are sorted to make
        // chips()[0] the first waypoint.
        std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->index() < b->index(); });
        return out;
    }
    // Replaces the text of the inline box and submits it with Return. The box belongs to the
    // active slot, so the callers open a slot first.
    void type(const QString& text)
    {
        QLineEdit* field = m_row->inlineField();
        field->setText(text);
        QTest::keyClick(field, Qt::Key_Return);
    }

    ManualClock m_clock;
    QWidget m_window;
    RouteRow* m_row = nullptr;
    std::vector<std::pair<int, int>> m_reorders;
    std::vector<int> m_removed;
    std::vector<std::pair<QString, std::optional<int>>> m_submitted;
    bool m_answer = true;
    bool m_hold = false;
    test::CoroutineGate m_gate;
};

TEST_F(RouteRowTest, AnEmptyRouteOffersThePlusBoxAndAppends)
{
    ASSERT_TRUE(child(QStringLiteral("route_add_slot")));
    EXPECT_TRUE(chips().empty());
    EXPECT_FALSE(m_row->findChild<QToolButton*>(QStringLiteral("route_swap_button"))->isEnabled());
    QTest::mouseClick(m_row->findChild<QToolButton*>(QStringLiteral("route_add_slot")), Qt::LeftButton);
    EXPECT_EQ(m_row->activeSlot(), 0);
    // Spaces around the identifier are cut and it is put in capitals before it is submitted.
    type(QStringLiteral("  kapa "));
    ASSERT_EQ(m_submitted.size(), 1U);
    EXPECT_EQ(m_submitted[0].first, QStringLiteral("KAPA"));
    // Slot 0 of an empty route is also its end, so the row asks for an append by giving no index.
    EXPECT_FALSE(m_submitted[0].second.has_value());
    EXPECT_FALSE(m_row->activeSlot().has_value());
    // A blank submission is ignored.
    m_row->activateSlot(0);
    type(QStringLiteral("   "));
    EXPECT_EQ(m_submitted.size(), 1U);
}

TEST_F(RouteRowTest, TheArrowBetweenTwoChipsInsertsThere)
{
    m_row->setWaypoints({rowPoint(QStringLiteral("KAPA"), WaypointType::airport), rowPoint(QStringLiteral("DBL")),
                         rowPoint(QStringLiteral("KASE"), WaypointType::airport)});
    ASSERT_EQ(chips().size(), 3U);
    EXPECT_EQ(chips()[0]->icon(), QStringLiteral("flight_takeoff"));
    EXPECT_EQ(chips()[2]->icon(), QStringLiteral("flight_land"));
    // Arrow 1 lies between chips 0 and 1, so a submission there carries index 1 and the new point
    // would come before DBL.
    QTest::mouseClick(m_row->findChild<QToolButton*>(QStringLiteral("route_slot_arrow_1")), Qt::LeftButton);
    EXPECT_EQ(m_row->activeSlot(), 1);
    type(QStringLiteral("RLG"));
    ASSERT_EQ(m_submitted.size(), 1U);
    EXPECT_EQ(m_submitted[0].second, 1);
    // At the end of the route (slot 3 of 3) the box appends.
    m_row->activateSlot(3);
    ASSERT_TRUE(child(QStringLiteral("route_slot_arrow_3")));
    type(QStringLiteral("KEGE"));
    // The row still has three waypoints, as the first submission was only recorded. Slot 3
    // therefore equals the length and is passed on as an append.
    EXPECT_FALSE(m_submitted[1].second.has_value());
}

TEST_F(RouteRowTest, AFailedIdentifierStaysRedWithItsTextForTwoSeconds)
{
    m_answer = false;
    m_row->activateSlot(0);
    type(QStringLiteral("XXXX"));
    EXPECT_TRUE(m_row->hasError());
    EXPECT_EQ(m_row->activeSlot(), 0);
    EXPECT_EQ(m_row->inlineField()->text(), QStringLiteral("XXXX"));
    // The manual clock stops one millisecond short of the two seconds, so the next single step
    // shows the exact limit.
    m_clock.advance(1999);
    EXPECT_TRUE(m_row->hasError());
    m_clock.advance(1);
    EXPECT_FALSE(m_row->hasError());
    // Just the error mark goes away; text and slot stay, so the identifier can be corrected in
    // place.
    EXPECT_EQ(m_row->inlineField()->text(), QStringLiteral("XXXX"));
    EXPECT_EQ(m_row->activeSlot(), 0);
}

TEST_F(RouteRowTest, WhileResolvingTheBoxIsDisabledAndALateAnswerAfterTheRowWentIsDropped)
{
    m_hold = true;
    m_row->activateSlot(0);
    type(QStringLiteral("KDEN"));
    EXPECT_TRUE(m_row->isResolving());
    EXPECT_FALSE(m_row->inlineField()->isEnabled());
    // The submission is still waiting on the gate when the row is destroyed. Its answer then
    // resumes with the row gone, and the test passes if that runs through without a crash.
    delete m_row;
    m_row = nullptr;
    m_hold = false;
    m_gate.open();
    SUCCEED();
}

TEST_F(RouteRowTest, AProcedureRunFoldsIntoOneChip)
{
    const QString star = QStringLiteral("KOLOE2");
    m_row->setWaypoints({rowPoint(QStringLiteral("KSFO"), WaypointType::airport), rowPoint(QStringLiteral("A"), WaypointType::fix, star),
                         rowPoint(QStringLiteral("B"), WaypointType::fix, star), rowPoint(QStringLiteral("C"), WaypointType::fix, star),
                         rowPoint(QStringLiteral("KSEA"), WaypointType::airport)});
    auto* group = m_row->findChild<RouteProcedureChip*>(QStringLiteral("procgroup_KOLOE2"));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->text(), QStringLiteral("KOLOE2 · 3"));
    // The two airports keep their own chips while the three procedure points are folded into the
    // group.
    EXPECT_EQ(chips().size(), 2U);
    m_row->toggleProcedure(star);
    EXPECT_EQ(chips().size(), 5U);
    // Unfolded, the group's label drops the count. The chips() call just before has cleared out
    // the old group chip, so this lookup finds the new one.
    EXPECT_EQ(m_row->findChild<RouteProcedureChip*>(QStringLiteral("procgroup_KOLOE2"))->text(), QStringLiteral("KOLOE2"));
    m_row->toggleProcedure(star);
    EXPECT_EQ(chips().size(), 2U);
}

TEST_F(RouteRowTest, AProcedureRunThatEndsTheRouteIsFollowedByThePlusBox)
{
    const QString approach = QStringLiteral("R16");
    m_row->setWaypoints({rowPoint(QStringLiteral("KSFO"), WaypointType::airport), rowPoint(QStringLiteral("X"), WaypointType::fix, approach),
                         rowPoint(QStringLiteral("Y"), WaypointType::fix, approach)});
    // Slot 3 is the end of this three-point route. With no slot active the plus box stands there
    // instead of an arrow.
    EXPECT_FALSE(child(QStringLiteral("route_slot_arrow_3")));
    EXPECT_TRUE(child(QStringLiteral("route_add_slot")));
    EXPECT_EQ(chips().size(), 1U);
}

TEST_F(RouteRowTest, AChipDroppedOnAnotherReordersTheRoute)
{
    m_row->setWaypoints({rowPoint(QStringLiteral("KAPA"), WaypointType::airport), rowPoint(QStringLiteral("DBL")),
                         rowPoint(QStringLiteral("KASE"), WaypointType::airport)});
    // The target is given as an insertion place counted before the chip is taken out. Moving chip
    // 0 onto chip 2 puts it behind that chip, hence 3, while moving chip 2 onto chip 0 puts it in
    // front, hence 0. A chip dropped on itself reports nothing.
    m_row->dropChip(0, 2);
    m_row->dropChip(2, 0);
    m_row->dropChip(1, 1);
    EXPECT_EQ(m_reorders, (std::vector<std::pair<int, int>>{{0, 3}, {2, 0}}));
    // The same with the pointer: the first chip dragged onto the third.
    m_reorders.clear();
    // Lets the layout place the chips, because the drag below works from their real positions.
    QApplication::processEvents();
    RouteWaypointChip* first = chips()[0];
    RouteWaypointChip* third = chips()[2];
    const QPoint start = first->rect().center();
    QTest::mousePress(first, Qt::LeftButton, {}, start);
    // The pressed chip keeps receiving the mouse during a drag, so the point over the third chip
    // is given in the first chip's coordinates.
    const QPoint over = first->mapFromGlobal(third->mapToGlobal(third->rect().center()));
    // Built by hand so that the move carries the left button as held down, as it is in a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(over), QPointF(first->mapToGlobal(over)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(first, &move);
    EXPECT_TRUE(third->isDropHover());
    QTest::mouseRelease(first, Qt::LeftButton, {}, over);
    EXPECT_EQ(m_reorders, (std::vector<std::pair<int, int>>{{0, 3}}));
}

TEST_F(RouteRowTest, TheCloseMarkRemovesAtOnce)
{
    m_row->setWaypoints({rowPoint(QStringLiteral("KAPA"), WaypointType::airport), rowPoint(QStringLiteral("KASE"), WaypointType::airport)});
    RouteWaypointChip* second = chips()[1];
    // The click lands in the middle of the close mark, and the removal is checked with no wait or
    // clock step in between.
    QTest::mouseClick(second, Qt::LeftButton, {}, second->closeRect().center());
    EXPECT_EQ(m_removed, (std::vector<int>{1}));
}

} // namespace
} // namespace qm
