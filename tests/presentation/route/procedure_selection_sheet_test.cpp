#include "presentation/route/procedure_selection_sheet.h"

#include "data/procedures/procedure_local_data_source.h"
#include "presentation/common/adaptive_sheet.h"
#include "support/coroutine_gate.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace qm {
namespace {

Procedure procRow(qint64 id, QString procedureId, ProcedureType type, std::optional<QString> transition = std::nullopt,
                  std::optional<QString> routeType = std::nullopt)
{
    Procedure p;
    p.id = id;
    p.airportId = QStringLiteral("KSEA");
    p.procedureId = std::move(procedureId);
    p.type = type;
    p.transitionId = std::move(transition);
    p.routeType = std::move(routeType);
    return p;
}

ProcedureWaypoint procLeg(std::optional<QString> fix, std::optional<LatLng> at, AltitudeDescriptor desc = AltitudeDescriptor::none,
                          std::optional<int> altitude = std::nullopt)
{
    ProcedureWaypoint leg;
    leg.fixId = std::move(fix);
    leg.location = at;
    leg.altitudeDesc = desc;
    leg.altitude1 = altitude;
    return leg;
}

// Procedures of one airport; the sequence loads may be held at a gate.
class SheetFakeProcedures : public ProcedureLocalDataSource {
public:
    std::vector<Procedure> rows;
    std::vector<ProcedureWaypoint> legs;
    bool holding = false;
    test::CoroutineGate gate;
    int sequenceLoads = 0;

    QCoro::Task<std::vector<Procedure>> getProceduresForAirport(QString, ProcedureType type) override
    {
        std::vector<Procedure> out;
        for (const Procedure& p : rows) {
            if (p.type == type) {
                out.push_back(p);
            }
        }
        co_return out;
    }
    QCoro::Task<bool> hasProcedureData() override { co_return true; }
    QCoro::Task<ProcedureAssembly> assembleApproach(QString, QString, std::optional<QString>, bool, bool) override
    {
        auto sequence = held();
        co_return co_await std::move(sequence);
    }
    QCoro::Task<ProcedureAssembly> assembleSidStar(QString, QString, ProcedureType, std::optional<QString>, std::optional<QString>) override
    {
        auto sequence = held();
        co_return co_await std::move(sequence);
    }
    QCoro::Task<ProcedureAssembly> assembleRunwayTransition(QString, QString, ProcedureType, QString) override { co_return {}; }

private:
    QCoro::Task<ProcedureAssembly> held()
    {
        ++sequenceLoads;
        if (holding) {
            auto waiting = gate.wait();
            co_await waiting;
        }
        ProcedureAssembly assembly;
        assembly.procedureFound = true;
        assembly.waypoints = legs;
        co_return assembly;
    }
};

TEST(ProcedureSelectionTest, RunwayTransitionLabels)
{
    struct Case {
        const char* id;
        const char* label;
    };
    const Case cases[] = {{"RW28B", "Runway 28 (both)"}, {"rw10l", "Runway 10L"}, {"ALL", "ALL"}, {"RW", "Runway "}, {"RW16R", "Runway 16R"}};
    for (const Case& c : cases) {
        EXPECT_EQ(ProcedureSelectionSheet::formatRunwayTransition(QString::fromLatin1(c.id)), QString::fromLatin1(c.label)) << c.id;
    }
}

TEST(ProcedureSelectionTest, ToWaypointsKeepsPlacedFixesOnly)
{
    ProcedureSelectionResult result;
    result.procedure = procRow(7, QStringLiteral("I16R"), ProcedureType::approach, QStringLiteral("SEA"));
    result.waypoints = {procLeg(QStringLiteral("FOURT"), LatLng{47.6, -122.3}, AltitudeDescriptor::atOrAbove, 3000),
                        procLeg(std::nullopt, LatLng{47.5, -122.3}), procLeg(QStringLiteral("RW16R"), std::nullopt),
                        procLeg(QStringLiteral("SUMMA"), LatLng{47.4, -122.3})};
    const std::vector<Waypoint> points = result.toWaypoints();
    ASSERT_EQ(points.size(), 2U);
    EXPECT_EQ(points[0].identifier, QStringLiteral("FOURT"));
    EXPECT_EQ(points[0].type, WaypointType::fix);
    EXPECT_EQ(points[0].procedureId, QStringLiteral("I16R"));
    EXPECT_EQ(points[0].altitudeRestriction, 3000);
    EXPECT_EQ(points[0].altitudeDesc, QStringLiteral("A"));
    EXPECT_FALSE(points[1].altitudeDesc.has_value());
    EXPECT_FALSE(points[0].altitude.has_value());
}

TEST(ProcedureSelectionTest, GroupsVariantsIntoEntries)
{
    const auto entries = ProcedureSelectionSheet::buildEntries(
        {procRow(1, QStringLiteral("KOLOE2"), ProcedureType::star, std::nullopt, QStringLiteral("5")),
         procRow(2, QStringLiteral("KOLOE2"), ProcedureType::star, QStringLiteral("RW16B"), QStringLiteral("6")),
         procRow(3, QStringLiteral("KOLOE2"), ProcedureType::star, QStringLiteral("RW34L"), QStringLiteral("6")),
         procRow(4, QStringLiteral("ALPSE1"), ProcedureType::star, QStringLiteral("YKM"), QStringLiteral("4"))},
        ProcedureType::star);
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries[0].procedureId, QStringLiteral("ALPSE1"));
    EXPECT_EQ(entries[1].procedureId, QStringLiteral("KOLOE2"));
    // A common variant with runway variants only: one entry without transitions.
    EXPECT_FALSE(entries[1].hasTransitions());
    EXPECT_EQ(entries[1].offered.front().id, 1);
    EXPECT_EQ(entries[1].runwayVariants.size(), 2U);
}

class ProcedureSheetTest : public ::testing::Test {
protected:
    ProcedureSheetTest()
    {
        m_source = std::make_shared<SheetFakeProcedures>();
        m_window.resize(600, 700);
        m_window.show();
    }
    ~ProcedureSheetTest() override
    {
        m_source->holding = false;
        m_source->gate.open();
    }
    ProcedureSelectionSheet* open(bool departure, bool arrival)
    {
        auto* sheet = new ProcedureSelectionSheet(
            QStringLiteral("KSEA"), m_source, departure, arrival, [this](ProcedureSelectionResult r) { m_results.push_back(r); },
            [this](QWidget*, const Procedure& p) { m_briefed << p.procedureId; }, PreviewMapTiles{}, &m_window);
        sheet->resize(560, 640);
        sheet->show();
        EXPECT_TRUE(test::waitUntil([&] { return !sheet->isLoading(); }));
        QApplication::processEvents();
        return sheet;
    }

    std::shared_ptr<SheetFakeProcedures> m_source;
    QWidget m_window;
    std::vector<ProcedureSelectionResult> m_results;
    QStringList m_briefed;
};

TEST_F(ProcedureSheetTest, AOneWaypointRouteListsEveryKindInTabs)
{
    m_source->rows = {procRow(1, QStringLiteral("HAROB6"), ProcedureType::sid), procRow(2, QStringLiteral("I16R"), ProcedureType::approach)};
    ProcedureSelectionSheet* sheet = open(true, true);
    EXPECT_EQ(sheet->title(), QStringLiteral("Departure Procedures"));
    EXPECT_EQ(sheet->tabTitles(), (QStringList{QStringLiteral("SIDs"), QStringLiteral("Approaches")}));
}

TEST_F(ProcedureSheetTest, AnApproachWithTransitionsCountsThemAndNamesTheBase)
{
    m_source->rows = {procRow(1, QStringLiteral("I16R"), ProcedureType::approach), procRow(2, QStringLiteral("I16R"), ProcedureType::approach, QStringLiteral("OLM")),
                      procRow(3, QStringLiteral("I16R"), ProcedureType::approach, QStringLiteral("SEA"))};
    ProcedureSelectionSheet* sheet = open(false, true);
    EXPECT_EQ(sheet->title(), QStringLiteral("Arrival Procedures"));
    auto* count = sheet->findChild<QLabel*>(QStringLiteral("procedure_transitions_I16R"));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->text(), QStringLiteral("3 transitions"));
    QTest::mouseClick(sheet->findChild<QWidget*>(QStringLiteral("procedure_header_I16R")), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return sheet->findChild<QWidget*>(QStringLiteral("procedure_transition_1")) != nullptr; }));
    // The list of the last build only.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList labels;
    for (QLabel* label : sheet->findChildren<QLabel*>(QStringLiteral("transition_label"))) {
        labels << label->text();
    }
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Base"), QStringLiteral("OLM"), QStringLiteral("SEA")}));
}

TEST_F(ProcedureSheetTest, BriefAddsNothing)
{
    m_source->rows = {procRow(1, QStringLiteral("I16R"), ProcedureType::approach)};
    m_source->legs = {procLeg(QStringLiteral("FOURT"), LatLng{47.6, -122.3})};
    ProcedureSelectionSheet* sheet = open(false, true);
    sheet->selectProcedure(procRow(1, QStringLiteral("I16R"), ProcedureType::approach), {});
    QPushButton* brief = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (brief = m_window.findChild<QPushButton*>(QStringLiteral("approach_brief"))) != nullptr; }));
    QTest::mouseClick(brief, Qt::LeftButton);
    EXPECT_TRUE(test::waitUntil([&] { return m_briefed == QStringList{QStringLiteral("I16R")}; }));
    EXPECT_TRUE(m_results.empty());
    EXPECT_EQ(m_source->sequenceLoads, 0);
}

TEST_F(ProcedureSheetTest, ASecondChoiceWhileWaypointsLoadIsIgnored)
{
    m_source->rows = {procRow(1, QStringLiteral("HAROB6"), ProcedureType::sid), procRow(2, QStringLiteral("SUMMA2"), ProcedureType::sid)};
    m_source->legs = {procLeg(QStringLiteral("HAROB"), LatLng{47.0, -122.0})};
    m_source->holding = true;
    ProcedureSelectionSheet* sheet = open(true, false);
    sheet->selectProcedure(procRow(1, QStringLiteral("HAROB6"), ProcedureType::sid), {});
    EXPECT_TRUE(sheet->isLoadingWaypoints());
    sheet->selectProcedure(procRow(2, QStringLiteral("SUMMA2"), ProcedureType::sid), {});
    EXPECT_EQ(m_source->sequenceLoads, 1);
    m_source->holding = false;
    m_source->gate.open();
    ASSERT_TRUE(test::waitUntil([&] { return !m_results.empty(); }));
    QApplication::processEvents();
    ASSERT_EQ(m_results.size(), 1U);
    EXPECT_EQ(m_results[0].procedure.procedureId, QStringLiteral("HAROB6"));
    sheet->selectProcedure(procRow(2, QStringLiteral("SUMMA2"), ProcedureType::sid), {});
    EXPECT_EQ(m_results.size(), 1U);
}

} // namespace
} // namespace qm
