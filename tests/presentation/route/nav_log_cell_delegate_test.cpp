/*
 * Checks that the table delegate which keeps prepared texts draws exactly what Qt's
 * QStyledItemDelegate draws. Both tests pass a list of steps to one helper, which applies each
 * step to the same table and then renders it once with each delegate. Steps add up, and the
 * delegate under test lives through all of them, so a text kept too long shows as a pixel
 * difference. The first test works on a real log view and edits its inputs; the second uses a
 * small hand-made model to reach cutting, wrapping, alignment and style changes.
 */
#include "presentation/route/nav_log_cell_delegate.h"

#include "presentation/common/app_theme.h"
#include "presentation/route/nav_log_view.h"
#include "support/nav_log_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>

#include <functional>

namespace qm {
namespace {

// The table as the given delegate paints it, on the panel's dark colour.
QImage cellsPaintedBy(QTableView& table, QAbstractItemDelegate* delegate)
{
    // The view does not take ownership of a delegate, so the caller must keep it alive for as long
    // as the table uses it.
    table.setItemDelegate(delegate);
    // Delivers the layout requests already posted, so both pictures are taken with settled
    // geometry.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QImage image(table.size(), QImage::Format_ARGB32_Premultiplied);
    // An image starts with undefined pixels. Filling it gives both pictures the same ground
    // wherever the table paints nothing.
    image.fill(QColor(0x0F, 0x17, 0x2A));
    QPainter painter(&image);
    table.render(&painter);
    return image;
}

// A step of a scenario and whether, after it, the kept texts paint what the standard delegate
// paints, pixel for pixel. The painted delegate paints before each step, so a text it kept from
// before the step would show.
struct CellsStep {
    // Printed when the pictures differ, to tell which step failed.
    const char* what;
    std::function<void()> apply;
};

void expectPaintsAsTheStandardDelegate(QTableView& table, NavLogCellDelegate& painted, const std::vector<CellsStep>& steps)
{
    QStyledItemDelegate standard;
    // The picture is thrown away; this pass only makes the delegate prepare its texts before the
    // first step changes anything.
    cellsPaintedBy(table, &painted);
    for (const CellsStep& step : steps) {
        step.apply();
        // The view's own deferred work (scroll bars, geometry) done before either picture.
        QApplication::processEvents();
        // The first pass can post further events, such as a layout that follows from a resize, and
        // the second handles those.
        QApplication::processEvents();
        // The delegate under test paints first after the change, starting from the texts it kept
        // at the step before.
        const QImage fast = cellsPaintedBy(table, &painted);
        const QImage reference = cellsPaintedBy(table, &standard);
        EXPECT_TRUE(fast == reference) << step.what;

    }
    // The standard delegate is a local and ends with this function, so the table goes back to the
    // caller's delegate.
    table.setItemDelegate(&painted);
}

TEST(NavLogCellDelegateTest, TheLogPaintsAsTheStandardCellsThroughEditsAndResizes)
{
    ManualClock clock(QDateTime(QDate(2026, 3, 7), QTime(14, 0), Qt::UTC).toMSecsSinceEpoch());
    QWidget window;
    window.resize(1100, 800);
    NavLogView view(clock, nullptr, {}, &window);
    view.resize(1100, 800);
    window.show();
    // One set of inputs serves the whole test: every edit changes it and hands it over in full, so
    // later steps build on earlier ones.
    NavLogViewInputs inputs;
    // Climb and descent rows, winds, fuel remaining running amber then red, and an identifier
    // longer than the waypoint column, which the cell cuts at its edge.
    inputs.plan = test::navLogPlan({8, 30, 45, 45, 45, 40, 22, 12}, 8500,
                                   {QStringLiteral("KAPA"), QStringLiteral("KIOWA"), QStringLiteral("HGO"), QStringLiteral("LIMON"),
                                    QStringLiteral("GLD"), QStringLiteral("HLC"), QStringLiteral("RUSSELL-COUNTY-VORTAC"),
                                    QStringLiteral("OKOCE"), QStringLiteral("KSLN")});
    inputs.aircraft = test::navLogAircraft(17.5);
    const QDateTime from(QDate(2026, 3, 7), QTime(12, 0), Qt::UTC);
    inputs.forecast = test::navLogForecast(QStringLiteral("GLD"), {39.37, -101.70}, 280, 24, from, from.addSecs(6 * 3600), from);
    // Departure is an hour after the clock's time and falls within the six hours from 12:00 given
    // to the forecast.
    inputs.departureTime = QDateTime(QDate(2026, 3, 7), QTime(15, 0), Qt::UTC);
    view.setInputs(inputs);
    auto* table = view.findChild<QTableView*>(QStringLiteral("navlog_table"));
    ASSERT_TRUE(table);
    // The delegate is the one the view installed itself, so its use in the real log is tested as
    // well. The cast is needed because the table returns the base type.
    auto* painted = dynamic_cast<NavLogCellDelegate*>(table->itemDelegate());
    ASSERT_TRUE(painted);

    // Makes a step from a change to the inputs. The view and inputs are captured by reference so
    // that changes last; the change is copied, because the function passed in is gone by the time
    // the step runs.
    const auto edit = [&view, &inputs](const std::function<void(NavLogViewInputs&)>& change) {
        return [&view, &inputs, change] {
            change(inputs);
            view.setInputs(inputs);
        };
    };
    expectPaintsAsTheStandardDelegate(
        *table, *painted,
        {
            {"as built", [] {}},
            {"the cruise altitude lowered", edit([](NavLogViewInputs& i) { i.plan.cruiseAltitude = 6500; })},
            {"a waypoint removed", edit([](NavLogViewInputs& i) { i.plan.waypoints.erase(i.plan.waypoints.begin() + 3); })},
            {"the reserve rule changed", edit([](NavLogViewInputs& i) { i.reserveType = FuelReserveType::ifr; })},
            {"more fuel: no amber or red", edit([](NavLogViewInputs& i) { i.aircraft = test::navLogAircraft(56); })},
            {"no winds: white ground speeds", edit([](NavLogViewInputs& i) { i.forecast.reset(); })},
            {"a waypoint added back", edit([](NavLogViewInputs& i) {
                 // Fills index 3, which the removal step emptied, with a copy of the point at
                 // index 2. The copy is moved by 0.2 and 0.3 degrees, since at the same place the
                 // leg between them would have no length.
                 Waypoint extra = i.plan.waypoints[2];
                 extra.identifier = QStringLiteral("BACK");
                 extra.location = {extra.location.latitude + 0.2, extra.location.longitude + 0.3};
                 i.plan.waypoints.insert(i.plan.waypoints.begin() + 3, extra);
             })},
            {"the panel narrowed: natural widths and a sideways scroll", [&view] { view.resize(560, 800); }},
            {"the panel widened again", [&view] { view.resize(1100, 800); }},
        });
}

TEST(NavLogCellDelegateTest, CutsWrapsAndPlacesTextAsTheStandardCellsAtEveryWidth)
{
    QStandardItemModel model(1, 6);
    // The model takes ownership of each item. The columns differ in alignment and in the shape of
    // their text, so a single row covers all the combinations used here.
    const auto cell = [&model](int column, const QString& text, Qt::Alignment alignment) {
        auto* item = new QStandardItem(text);
        item->setTextAlignment(alignment);
        model.setItem(0, column, item);
    };
    cell(0, QStringLiteral("Headings, groundspeeds, and fuel"), Qt::AlignLeft | Qt::AlignVCenter);
    cell(1, QStringLiteral("KAPA\nKIOWA"), Qt::AlignLeft | Qt::AlignVCenter);
    // More lines than the row holds: the last one shown is cut with an ellipsis.
    cell(2, QStringLiteral("one\ntwo\nthree\nfour"), Qt::AlignLeft | Qt::AlignVCenter);
    cell(3, QStringLiteral("16:41Z"), Qt::AlignRight | Qt::AlignVCenter);
    cell(4, QStringLiteral("-0.6"), Qt::AlignHCenter | Qt::AlignBottom);
    cell(5, QStringLiteral("280/24 light and variable below 3000"), Qt::AlignRight | Qt::AlignTop);
    QTableView table;
    table.setModel(&model);
    table.verticalHeader()->setDefaultSectionSize(34);
    table.setWordWrap(false);
    // The padding takes 12 px from each cell, so the 18 px step leaves at most 6 px for text.
    table.setStyleSheet(QStringLiteral("QTableView::item { padding-left: 6px; padding-right: 6px; border-bottom: 1px solid #1E293B; }"));
    table.resize(900, 120);
    table.show();
    NavLogCellDelegate painted;
    const auto widths = [&table](int width) {
        return [&table, width] {
            for (int column = 0; column < 6; ++column) {
                table.setColumnWidth(column, width);
            }
        };
    };
    // The same delegate goes through all four modes at the same widths, so a text cut for the
    // previous mode and used again would be noticed.
    for (const Qt::TextElideMode mode : {Qt::ElideRight, Qt::ElideMiddle, Qt::ElideLeft, Qt::ElideNone}) {
        SCOPED_TRACE(static_cast<int>(mode));
        table.setTextElideMode(mode);
        expectPaintsAsTheStandardDelegate(table, painted,
                                          {
                                              {"wide", widths(220)},
                                              {"narrow: texts cut", widths(60)},
                                              {"wider: texts cut less", widths(140)},
                                              {"very narrow", widths(18)},
                                              {"wide again", widths(220)},
                                          });
    }
    // The loop ends with ElideNone. The steps below need a mode that cuts texts again, and each
    // keeps the font, wrapping and direction set before it.
    table.setTextElideMode(Qt::ElideRight);
    expectPaintsAsTheStandardDelegate(
        table, painted,
        {
            {"a text changed", [&model] { model.item(0, 3)->setText(QStringLiteral("16:47Z")); }},
            {"a bigger face", [&table] {
                 QFont font = table.font();
                 font.setPixelSize(15);
                 table.setFont(font);
             }},
            {"words wrapped", [&table] { table.setWordWrap(true); }},
            {"right to left", [&table] { table.setLayoutDirection(Qt::RightToLeft); }},
            {"wider padding in a new style sheet", [&table] {
                 // Left and right padding now differ and total 16 px instead of 12, so both the
                 // start of the text and the room for it change.
                 table.setStyleSheet(
                     QStringLiteral("QTableView::item { padding-left: 14px; padding-right: 2px; border-bottom: 1px solid #1E293B; }"));
             }},
            {"under the application's style sheet", [&table] { table.setStyleSheet(AppTheme::styleSheet()); }},
        });
}

} // namespace
} // namespace qm
