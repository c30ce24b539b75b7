/*
 * Follows the aircraft list from the backend's answer to the cards, and from a card's menu back to
 * the delete call. Showing the screen starts the load, so the list answer is scripted before the
 * screen is built; the bloc then reaches loaded and the cards are made from its state. What a menu
 * entry or dialog button did is read from the backend's call count.
 */
#include "presentation/aircraft/aircraft_list_screen.h"

#include "presentation/aircraft/aircraft_screen_fixture.h"
#include "presentation/common/confirm_dialog.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace qm {
namespace {

using Answer = test::FakeConvexBackend::Answer;
using test::waitUntil;

class AircraftListScreenTest : public test::AircraftScreenFixture {
protected:
    AircraftListScreen* open(QJsonArray list)
    {
        m_backend.script(QStringLiteral("aircraft:list"), {Answer::success(list)});
        auto* screen = new AircraftListScreen(*m_bloc);
        show(screen);
        // EXPECT rather than ASSERT, since a fatal assertion cannot sit in a function that returns
        // a value. The processEvents() after it lets pending work on the cards finish.
        EXPECT_TRUE(waitUntil([&] { return m_bloc->state().status == AircraftStatus::loaded; }));
        QCoreApplication::processEvents();
        return screen;
    }
    // Button and entries share one name prefix, aircraft_menu_a1 being a button and
    // aircraft_menu_delete an entry, so the entry is sought inside the menu of that one card. Null
    // when button, menu or entry is missing.
    QAction* menuAction(const QString& aircraftId, const QString& value) const
    {
        auto* button = child<QToolButton>(QStringLiteral("aircraft_menu_") + aircraftId);
        return button && button->menu() ? button->menu()->findChild<QAction*>(QStringLiteral("aircraft_menu_") + value) : nullptr;
    }
};

TEST_F(AircraftListScreenTest, CardsAreSortedByTailNumberCharacterCodes)
{
    open(QJsonArray{aircraftJson(QStringLiteral("a1"), QStringLiteral("N734XY")), aircraftJson(QStringLiteral("a2"), QStringLiteral("C-GABC")),
                    aircraftJson(QStringLiteral("a3"), QStringLiteral("abc123"))});
    QStringList tails;
    // findChildren() follows the object tree, so the order in which the cards were added counts. C
    // is 67, N 78 and a 97, which puts small letters last.
    for (const QLabel* label : m_window->findChildren<QLabel*>(QStringLiteral("aircraft_tail"))) {
        tails << label->text();
    }
    EXPECT_EQ(tails, (QStringList{QStringLiteral("C-GABC"), QStringLiteral("N734XY"), QStringLiteral("abc123")}));
}

TEST_F(AircraftListScreenTest, FiguresFollowThePilotsUnits)
{
    struct Case {
        SpeedUnits speed;
        double usable;
        double burn;
        QString cruise;
        QString range;
    };
    // 53 gal at 8.5 gph last 6.24 h; less 45 minutes, 5.49 h at 120 kts give 658 nm. The speed
    // unit changes the cruise figure alone, 120 kts being 138 mph. 6 gal last 0.71 h, less than
    // the 45 minutes, and the range stops at 0.
    const Case cases[] = {
        {SpeedUnits::kts, 53, 8.5, QStringLiteral("120 kts"), QStringLiteral("658 nm")},
        {SpeedUnits::mph, 53, 8.5, QStringLiteral("138 mph"), QStringLiteral("658 nm")},
        {SpeedUnits::kts, 6, 8.5, QStringLiteral("120 kts"), QStringLiteral("0 nm")},
        // No burn, no finite range.
        {SpeedUnits::kts, 40, 0, QStringLiteral("120 kts"), QStringLiteral("—")},
    };
    for (const Case& c : cases) {
        setUnits(c.speed, DistanceUnits::nm);
        m_backend.script(QStringLiteral("aircraft:list"), {Answer::success(QJsonArray{aircraftJson(QStringLiteral("a1"), QStringLiteral("N1"), c.usable, c.burn)})});
        AircraftListScreen screen(*m_bloc);
        show(&screen);
        // The bloc is shared by the passes and may still be loaded from the one before, so the
        // wait is for the labels, not for the status.
        ASSERT_TRUE(waitUntil([&] { return text(QStringLiteral("aircraft_range")) == c.range && text(QStringLiteral("aircraft_cruise")) == c.cruise; }))
            << text(QStringLiteral("aircraft_range")).toStdString() << " " << text(QStringLiteral("aircraft_cruise")).toStdString();
        m_window->layout()->removeWidget(&screen);
    }
}

TEST_F(AircraftListScreenTest, DefaultAircraftHasTheBadgeAndNoSetAsDefault)
{
    QJsonObject flagged = aircraftJson(QStringLiteral("a1"), QStringLiteral("N1"));
    flagged.insert(QStringLiteral("isDefault"), true);
    flagged.insert(QStringLiteral("year"), 1978);
    open(QJsonArray{flagged, aircraftJson(QStringLiteral("a2"), QStringLiteral("N2"))});
    const auto badges = m_window->findChildren<QLabel*>(QStringLiteral("aircraft_default_badge"));
    ASSERT_EQ(badges.size(), 1);
    EXPECT_EQ(badges[0]->text(), QStringLiteral("DEFAULT"));
    EXPECT_FALSE(menuAction(QStringLiteral("a1"), QStringLiteral("default")));
    EXPECT_TRUE(menuAction(QStringLiteral("a2"), QStringLiteral("default")));
    const auto types = m_window->findChildren<QLabel*>(QStringLiteral("aircraft_type"));
    EXPECT_EQ(types[0]->text(), QStringLiteral("C172 (1978)"));
    EXPECT_EQ(types[1]->text(), QStringLiteral("C172"));
}

TEST_F(AircraftListScreenTest, DeleteAsksOnceAndSendsOnlyOnConfirm)
{
    open(QJsonArray{aircraftJson(QStringLiteral("a1"), QStringLiteral("N1"))});
    menuAction(QStringLiteral("a1"), QStringLiteral("delete"))->trigger();
    ConfirmDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = m_window->findChild<ConfirmDialog*>()) != nullptr; }));
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // Gives a call sent in spite of the cancel time to arrive; without the pause a count of 0
    // would prove little.
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(m_backend.count(QStringLiteral("aircraft:remove")), 0);

    menuAction(QStringLiteral("a1"), QStringLiteral("delete"))->trigger();
    int open = 0;
    ASSERT_TRUE(waitUntil([&] {
        // The condition runs again on each poll, so the count starts afresh. The cancelled dialog
        // can still be a child of the window and is told apart by isFinished().
        open = 0;
        for (ConfirmDialog* d : m_window->findChildren<ConfirmDialog*>()) {
            if (!d->isFinished()) {
                dialog = d;
                ++open;
            }
        }
        return open > 0;
    }));
    EXPECT_EQ(open, 1);
    QTest::mouseClick(dialog->actionButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return m_backend.count(QStringLiteral("aircraft:remove")) == 1; }));
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(m_backend.count(QStringLiteral("aircraft:remove")), 1);
}

TEST_F(AircraftListScreenTest, EmptyListShowsTheEmptyViewWithoutFab)
{
    m_window->resize(400, 800);
    open(QJsonArray{});
    EXPECT_TRUE(child(QStringLiteral("aircraft_list_empty_add"))->isVisible());
    // The button exists but is hidden; child() has to find it for this check to work.
    EXPECT_FALSE(child(QStringLiteral("aircraft_list_fab"))->isVisible());
}

} // namespace
} // namespace qm
