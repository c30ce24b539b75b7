/*
 * Checks the airspace detail sheet and the bloc that loads airspaces. The sheet tests build a
 * sheet from one record and look up its labels and rows by object name, or call its static
 * helpers. The bloc test supplies two coroutine sources that can be switched to fail, then sends
 * events in sequence and compares the state after each. Its steps depend on one another, because
 * later checks rely on lists loaded earlier.
 */
#include "presentation/airspace/airspace_bloc.h"
#include "presentation/airspace/airspace_detail_sheet.h"

#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <stdexcept>

namespace qm {
namespace {

// Agency, type and times of use are left unset, so a test that expects those rows must fill the
// fields itself.
Airspace airspaceTestRecord(AirspaceClass kind, const QString& name)
{
    Airspace airspace;
    airspace.id = QStringLiteral("AS1");
    airspace.name = name;
    airspace.airspaceClass = kind;
    airspace.lowerAltitudeFt = 0;
    airspace.upperAltitudeFt = 10000;
    return airspace;
}

// MOA, restricted and prohibited areas get the special-use caption. The other classes tried here,
// including other, get the controlled one.
TEST(AirspaceDetailSheet, CaptionTitleAndRows)
{
    struct Case {
        AirspaceClass kind;
        QString caption;
    };
    for (const Case& c : {Case{AirspaceClass::classB, "CONTROLLED AIRSPACE"}, Case{AirspaceClass::moa, "SPECIAL USE AIRSPACE"},
                          Case{AirspaceClass::restricted, "SPECIAL USE AIRSPACE"}, Case{AirspaceClass::prohibited, "SPECIAL USE AIRSPACE"},
                          Case{AirspaceClass::artcc, "CONTROLLED AIRSPACE"}, Case{AirspaceClass::other, "CONTROLLED AIRSPACE"}}) {
        AirspaceDetailSheet sheet(airspaceTestRecord(c.kind, QStringLiteral("SOME AREA")));
        EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("airspace_caption"))->text(), c.caption) << enumLabel(c.kind).toStdString();
    }
    // An empty name shows the class label; empty texts leave only the ID row.
    AirspaceDetailSheet unnamed(airspaceTestRecord(AirspaceClass::classC, QString()));
    EXPECT_EQ(unnamed.findChild<QLabel*>(QStringLiteral("airspace_title"))->text(), QStringLiteral("Class C"));
    EXPECT_TRUE(unnamed.findChild<QWidget*>(QStringLiteral("airspace_id")));
    EXPECT_FALSE(unnamed.findChild<QWidget*>(QStringLiteral("airspace_agency")));
    EXPECT_FALSE(unnamed.findChild<QWidget*>(QStringLiteral("airspace_type")));
    EXPECT_FALSE(unnamed.findChild<QWidget*>(QStringLiteral("airspace_times")));

    Airspace moa = airspaceTestRecord(AirspaceClass::moa, QStringLiteral("BIG MOA"));
    moa.controllingAgency = QStringLiteral("ZDV");
    moa.timesOfUse = QStringLiteral("0700-2200 MON-FRI");
    AirspaceDetailSheet detailed(moa);
    EXPECT_TRUE(detailed.findChild<QWidget*>(QStringLiteral("airspace_agency")));
    EXPECT_TRUE(detailed.findChild<QWidget*>(QStringLiteral("airspace_times")));
    EXPECT_EQ(detailed.findChild<QLabel*>(QStringLiteral("airspace_requirement_0"))->text(),
              QStringLiteral("VFR flight permitted — exercise extreme caution"));
}

// Checks list lengths and, through front() and back(), the entries marked as not required. The
// order within a list matters, as the last entry for class C and the first for class E are the
// ones tested.
TEST(AirspaceDetailSheet, RequirementLists)
{
    EXPECT_EQ(AirspaceDetailSheet::requirements(AirspaceClass::classB).size(), 4u);
    EXPECT_FALSE(AirspaceDetailSheet::requirements(AirspaceClass::classC).back().required);
    EXPECT_FALSE(AirspaceDetailSheet::requirements(AirspaceClass::classE).front().required);
    EXPECT_EQ(AirspaceDetailSheet::requirements(AirspaceClass::prohibited).size(), 3u);
    EXPECT_EQ(AirspaceDetailSheet::classColor(AirspaceClass::moa), QColor(0xFF, 0x8C, 0x00));
}

TEST(AirspaceBloc, LoadsRefreshesAndKeepsSuaOnFailure)
{
    ManualClock clock;
    // The sources capture this counter and the flags by reference and read them on every call, so
    // changing a flag affects the next event without rebuilding the bloc.
    int byClassCalls = 0;
    bool failClasses = false;
    bool failSua = false;
    AirspaceSources sources;
    sources.byClass = [&](QStringList classes) -> QCoro::Task<QList<Airspace>> {
        // Counted before the failure check, so a failing call can be seen too.
        ++byClassCalls;
        if (failClasses) {
            throw std::runtime_error("disk I/O error");
        }
        // EXPECT and not ASSERT: ASSERT uses a plain return, which a coroutine does not allow.
        EXPECT_EQ(classes, (QStringList{"B", "C"}));
        co_return QList<Airspace>{airspaceTestRecord(AirspaceClass::classB, QStringLiteral("DENVER"))};
    };
    sources.sua = [&]() -> QCoro::Task<QList<Airspace>> {
        if (failSua) {
            throw std::runtime_error("disk I/O error");
        }
        co_return QList<Airspace>{airspaceTestRecord(AirspaceClass::moa, QStringLiteral("BIG MOA"))};
    };
    AirspaceBloc bloc(sources, clock);
    bloc.add(LoadAirspace{});
    ASSERT_TRUE(test::waitUntil([&] { return bloc.state().status == AirspaceStatus::loaded; }));
    EXPECT_EQ(bloc.state().airspaces.size(), 1u);
    EXPECT_TRUE(bloc.state().lastUpdated);

    bloc.add(LoadSua{});
    // The status is already loaded from the first event, so only the size of the list shows that
    // this load has finished.
    ASSERT_TRUE(test::waitUntil([&] { return bloc.state().suaAirspaces.size() == 1; }));
    EXPECT_EQ(bloc.state().status, AirspaceStatus::loaded);
    failSua = true;
    bloc.add(LoadSua{});
    EXPECT_EQ(bloc.state().suaAirspaces.size(), 1u);

    // A failed refresh changes nothing; a failed load shows the error and keeps the lists.
    failClasses = true;
    // A full copy, so every field is compared after the failed refresh, including lastUpdated.
    const AirspaceState before = bloc.state();
    bloc.add(RefreshAirspace{});
    // A failed refresh leaves no mark in the state to wait for, so the wait uses the counter: one
    // call from the first load and one from the refresh.
    ASSERT_TRUE(test::waitUntil([&] { return byClassCalls == 2; }));
    EXPECT_EQ(bloc.state(), before);
    bloc.add(LoadAirspace{});
    ASSERT_TRUE(test::waitUntil([&] { return bloc.state().status == AirspaceStatus::error; }));
    // The message is the text of the exception thrown by the source.
    EXPECT_EQ(bloc.state().errorMessage, QStringLiteral("disk I/O error"));
    EXPECT_EQ(bloc.state().airspaces.size(), 1u);

    bloc.add(ClearAirspace{});
    // Clearing returns to the default state, so both lists, the error and the update time all go.
    EXPECT_EQ(bloc.state(), AirspaceState{});
    bloc.close();
}

} // namespace
} // namespace qm
