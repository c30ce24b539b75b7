/*
 * Checks the dialog that names a route before it is saved and the sheet that lists saved routes.
 * Small builders make plans and editing routes with just the fields these tests need. Rules such
 * as default names, refusals, sorting and the detail line are tested through static functions,
 * without a widget. The other tests click buttons found by object name, where the sheet's names
 * end in the plan's id, and read the outcome from a signal spy or from the vectors that the
 * callbacks fill.
 */
#include "presentation/route/load_route_sheet.h"
#include "presentation/route/save_route_dialog.h"

#include "presentation/common/confirm_dialog.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace qm {
namespace {

Waypoint savedRoutePoint(const QString& id, double lon)
{
    Waypoint w;
    w.type = WaypointType::airport;
    w.identifier = id;
    w.location = {39.5, lon};
    return w;
}

// Without points the plan has no distance to show, which the detail line test relies on.
FlightPlan savedRoute(const QString& id, qint64 updatedMs, std::vector<Waypoint> points = {})
{
    FlightPlan plan;
    plan.id = id;
    plan.name = QStringLiteral("Route ") + id;
    plan.waypoints = std::move(points);
    // Fixed to UTC, so the time zone of the machine plays no part in the stored time.
    plan.updatedAt = QDateTime::fromMSecsSinceEpoch(updatedMs, Qt::UTC);
    return plan;
}

EditingFlightPlan editingRoute(const QStringList& ids)
{
    EditingFlightPlan route;
    double lon = -105;
    for (const QString& id : ids) {
        // The longitude moves before it is used, so the first point lies at -104.5 and the next at
        // -104. An identifier given twice therefore stands at two different places.
        route.waypoints.push_back(savedRoutePoint(id, lon += 0.5));
    }
    return route;
}

TEST(SaveRouteDialogTest, DefaultNamesAndRefusals)
{
    // The third route ends where it began, so it is named after that one place and not "KAPA to
    // KAPA". The fourth takes its first and last points and leaves out the middle one.
    const std::vector<std::pair<QStringList, QString>> names = {
        {{}, QStringLiteral("New Route")},
        {{QStringLiteral("KAPA")}, QStringLiteral("KAPA")},
        {{QStringLiteral("KAPA"), QStringLiteral("KEGE"), QStringLiteral("KAPA")}, QStringLiteral("KAPA")},
        {{QStringLiteral("KAPA"), QStringLiteral("KEGE"), QStringLiteral("KASE")}, QStringLiteral("KAPA to KASE")},
    };
    for (const auto& [ids, name] : names) {
        EXPECT_EQ(SaveRouteDialog::generateDefaultName(editingRoute(ids)), name) << ids.join(QLatin1Char(' ')).toStdString();
    }
    const EditingFlightPlan two = editingRoute({QStringLiteral("KAPA"), QStringLiteral("KASE")});
    // A name of spaces alone counts as empty, although the route itself is long enough. An
    // accepted name gives std::nullopt instead of a message.
    EXPECT_EQ(SaveRouteDialog::validate(QStringLiteral("   "), two), QStringLiteral("Please enter a route name"));
    EXPECT_EQ(SaveRouteDialog::validate(QStringLiteral("KAPA"), editingRoute({QStringLiteral("KAPA")})),
              QStringLiteral("Route must have at least 2 waypoints"));
    EXPECT_EQ(SaveRouteDialog::validate(QStringLiteral(" Trip "), two), std::nullopt);
}

TEST(SaveRouteDialogTest, OneWaypointGetsItsNameThenTheTwoWaypointMessage)
{
    SaveRouteDialog dialog(editingRoute({QStringLiteral("KAPA")}));
    // The qualified call reaches QWidget's show() whatever the dialog class declares under that
    // name. It returns at once, so the test can go on to click and type.
    dialog.QWidget::show();
    QSignalSpy saved(&dialog, &SaveRouteDialog::saved);
    EXPECT_EQ(dialog.nameField()->text(), QStringLiteral("KAPA"));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("save_route_save")), Qt::LeftButton);
    EXPECT_EQ(dialog.errorText(), QStringLiteral("Route must have at least 2 waypoints"));
    EXPECT_EQ(saved.count(), 0);
    // Typing clears the message.
    QTest::keyClick(dialog.nameField(), Qt::Key_X);
    EXPECT_EQ(dialog.errorText(), QString());
}

TEST(SaveRouteDialogTest, TheNameComesBackTrimmed)
{
    SaveRouteDialog dialog(editingRoute({QStringLiteral("KAPA"), QStringLiteral("KASE")}));
    dialog.QWidget::show();
    QSignalSpy saved(&dialog, &SaveRouteDialog::saved);
    // The refused attempt must leave the dialog usable: the same field is then given a good name
    // and Return is pressed again. The final count of one shows that the first attempt emitted
    // nothing.
    dialog.nameField()->setText(QStringLiteral("   "));
    QTest::keyClick(dialog.nameField(), Qt::Key_Return);
    EXPECT_EQ(dialog.errorText(), QStringLiteral("Please enter a route name"));
    dialog.nameField()->setText(QStringLiteral("  Mountain trip  "));
    QTest::keyClick(dialog.nameField(), Qt::Key_Return);
    ASSERT_EQ(saved.count(), 1);
    EXPECT_EQ(saved.front().front().toString(), QStringLiteral("Mountain trip"));
}

TEST(LoadRouteSheetTest, PlansAreListedNewestFirstWithDistanceWhenThereIsOne)
{
    const FlightPlan old = savedRoute(QStringLiteral("old"), 1'000, {savedRoutePoint(QStringLiteral("A"), -105), savedRoutePoint(QStringLiteral("B"), -104)});
    const FlightPlan fresh = savedRoute(QStringLiteral("fresh"), 9'000'000'000);
    const FlightPlan middle = savedRoute(QStringLiteral("middle"), 5'000'000);
    // This order is neither newest first nor oldest first, so returning the list unchanged or
    // merely reversed would fail.
    const std::vector<FlightPlan> given = {old, fresh, middle};
    const std::vector<FlightPlan> sorted = LoadRouteSheet::sortedNewestFirst(given);
    ASSERT_EQ(sorted.size(), 3U);
    EXPECT_EQ(sorted[0].id, QStringLiteral("fresh"));
    EXPECT_EQ(sorted[1].id, QStringLiteral("middle"));
    EXPECT_EQ(sorted[2].id, QStringLiteral("old"));
    EXPECT_EQ(given[0].id, QStringLiteral("old")); // the caller's list is not changed
    // One degree of longitude at 39.5N is 46 NM; a plan at one place shows only its date.
    EXPECT_TRUE(LoadRouteSheet::detailLine(old).startsWith(QStringLiteral("46 nm  •  "))) << LoadRouteSheet::detailLine(old).toStdString();
    EXPECT_FALSE(LoadRouteSheet::detailLine(fresh).contains(QStringLiteral("nm")));
}

TEST(LoadRouteSheetTest, ATapChoosesAndADeleteAsksFirst)
{
    QWidget window;
    window.resize(700, 600);
    std::vector<QString> chosen;
    std::vector<QString> deleted;
    // The window is the sheet's parent and deletes it. The confirmation is looked up from the
    // window too, not from the sheet.
    auto* sheet = new LoadRouteSheet({savedRoute(QStringLiteral("p1"), 1000), savedRoute(QStringLiteral("p2"), 2000)}, false,
                                     [&](const FlightPlan& p) { chosen.push_back(p.id); }, [&](const FlightPlan& p) { deleted.push_back(p.id); },
                                     nullptr, &window);
    sheet->resize(window.size());
    window.show();
    QTest::mouseClick(sheet->findChild<QToolButton*>(QStringLiteral("route_delete_p1")), Qt::LeftButton);
    auto* confirm = window.findChild<ConfirmDialog*>();
    ASSERT_NE(confirm, nullptr);
    // Cancel leaves everything as it was.
    QTest::mouseClick(confirm->cancelButton(), Qt::LeftButton);
    // Lets the cancelled dialog finish any work it put off before the results are checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(sheet->plans().size(), 2U);
    QTest::mouseClick(sheet->findChild<QToolButton*>(QStringLiteral("route_delete_p1")), Qt::LeftButton);
    confirm = nullptr;
    // The cancelled dialog may still be a child of the window, so findChild() could return the old
    // one. The visible dialog is the one the second click opened.
    for (ConfirmDialog* open : window.findChildren<ConfirmDialog*>()) {
        if (open->isVisible()) {
            confirm = open;
        }
    }
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(confirm->actionButton(), Qt::LeftButton);
    // The callback need not run within the click itself, so the test waits for it, and then checks
    // that p1 was deleted exactly once.
    ASSERT_TRUE(test::waitUntil([&] { return !deleted.empty(); }));
    EXPECT_EQ(deleted, std::vector<QString>{QStringLiteral("p1")});
    EXPECT_TRUE(chosen.empty());
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("route_item_p2")), Qt::LeftButton);
    EXPECT_EQ(chosen, std::vector<QString>{QStringLiteral("p2")});
}

TEST(LoadRouteSheetTest, LoadingShowsTheProgressEvenWithPlans)
{
    // The empty callbacks are enough because nothing is clicked. The loading flag wins over the
    // plan passed in, so p1 gets no row; without the flag, an empty list shows its own
    // placeholder.
    LoadRouteSheet sheet({savedRoute(QStringLiteral("p1"), 1000)}, true, {}, {});
    EXPECT_NE(sheet.findChild<QWidget*>(QStringLiteral("load_route_progress")), nullptr);
    EXPECT_EQ(sheet.findChild<QWidget*>(QStringLiteral("route_item_p1")), nullptr);
    LoadRouteSheet empty({}, false, {}, {});
    EXPECT_NE(empty.findChild<QWidget*>(QStringLiteral("load_route_empty")), nullptr);
}

} // namespace
} // namespace qm
