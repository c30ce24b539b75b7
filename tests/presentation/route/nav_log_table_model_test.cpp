/*
 * Checks that a table model given a new set of legs reports exactly the rows whose leg changed and
 * then shows what a new model would show. Each case loads a starting list, reads the cells so that
 * any kept texts exist, attaches listeners and loads the second list. The rows named by the change
 * and insert signals are then compared with a plain row-by-row comparison of the two lists.
 */
#include "presentation/route/nav_log_table_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <set>

namespace qm {
namespace {

std::vector<NavLogLeg> modelTestLegs(int count, int altitudeFt = 8500)
{
    std::vector<NavLogLeg> legs;
    for (int i = 0; i < count; ++i) {
        NavLogLeg leg;
        leg.legNumber = i + 1;
        leg.fromId = QStringLiteral("WP%1").arg(i);
        leg.toId = QStringLiteral("WP%1").arg(i + 1);
        leg.distanceNm = 10 + i;
        leg.altitudeFt = altitudeFt;
        // Fuel falls by 3 a leg, from 40 to 19 over eight legs, so it never goes below zero unless
        // a test sets it so.
        leg.fuelRemainingGal = 40 - 3 * i;
        legs.push_back(leg);
    }
    return legs;
}

// Every cell's texts and colours as a model freshly given the legs shows them.
void expectShowsLegs(const NavLogTableModel& model, const std::vector<NavLogLeg>& legs, const char* what)
{
    // This model has no earlier legs, so nothing left over from an edit can affect the expected
    // values.
    NavLogTableModel fresh;
    fresh.setLegs(legs);
    ASSERT_EQ(model.rowCount(), fresh.rowCount()) << what;
    for (int row = 0; row < fresh.rowCount(); ++row) {
        for (int column = 0; column < NavLogTableModel::columnCount_; ++column) {
            for (int role : {int(Qt::DisplayRole), int(Qt::ForegroundRole), int(Qt::BackgroundRole), int(NavLogTableModel::KeyRole)}) {
                EXPECT_EQ(model.data(model.index(row, column), role), fresh.data(fresh.index(row, column), role))
                    << what << " row " << row << " column " << column << " role " << role;
            }
        }
    }
}

TEST(NavLogTableModelTest, AnEditReportsTheRowsItChangedAndKeepsTheModelConsistent)
{
    const std::vector<NavLogLeg> eight = modelTestLegs(8);
    std::vector<NavLogLeg> oneChanged = eight;
    // Rows 3 and 5 are not neighbours: reporting them as one range from 3 to 5 would add row 4 and
    // fail. The second change also takes the fuel below zero.
    oneChanged[3].altitudeFt = 6500;
    oneChanged[5].fuelRemainingGal = -0.5;
    std::vector<NavLogLeg> removed = eight;
    removed.erase(removed.begin() + 2);
    std::vector<NavLogLeg> added = eight;
    added.insert(added.begin() + 4, modelTestLegs(1).front());
    struct Case {
        const char* what;
        std::vector<NavLogLeg> from;
        std::vector<NavLogLeg> to;
    };
    const Case cases[] = {
        {"nothing changed", eight, eight},
        {"two legs changed", eight, oneChanged},
        {"a waypoint removed", eight, removed},
        {"a waypoint added", eight, added},
        {"every leg changed", eight, modelTestLegs(8, 6500)},
        {"the route cleared", eight, {}},
        {"a route from nothing", {}, eight},
    };
    for (const Case& c : cases) {
        NavLogTableModel model;
        model.setLegs(c.from);
        // The texts the view read before the edit: none may outlive it.
        for (int row = 0; row < model.rowCount(); ++row) {
            for (int column = 0; column < NavLogTableModel::columnCount_; ++column) {
                model.data(model.index(row, column));
            }
        }
        // Fails the test on any signal the rows do not agree with.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        // A set, so a row reported by more than one signal counts once.
        std::set<int> reported;
        // Connected after the first load, so only signals from the edit are collected. Each report
        // must span the full width of its rows.
        QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
            EXPECT_EQ(topLeft.column(), 0) << c.what;
            EXPECT_EQ(bottomRight.column(), NavLogTableModel::columnCount_ - 1) << c.what;
            for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
                reported.insert(row);
            }
        });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
            for (int row = first; row <= last; ++row) {
                reported.insert(row);
            }
        });
        model.setLegs(c.to);
        expectShowsLegs(model, c.to, c.what);
        // Exactly the rows that now show another leg are repainted.
        std::set<int> changed;
        // Rows are matched by position. Removing the leg at index 2 of eight shifts the rest up,
        // so rows 2 to 6 count as changed; adding one at index 4 changes rows 4 to 7 and brings in
        // row 8. A cleared route expects no reported rows at all.
        for (std::size_t row = 0; row < c.to.size(); ++row) {
            if (row >= c.from.size() || !(c.from[row] == c.to[row])) {
                changed.insert(static_cast<int>(row));
            }
        }
        EXPECT_EQ(reported, changed) << c.what;
    }
}

} // namespace
} // namespace qm
