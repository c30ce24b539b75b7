#include "core/database/row.h"
#include "data/aviation/database_helper.h"
#include "data/procedures/procedure_local_data_source_impl.h"
#include "support/log_capture.h"
#include "support/procedure_fixture.h"
#include "support/run_task.h"
#include "support/sqlite_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace qm {

namespace {

using test::fixIdsOf;
using test::runTask;
using test::texts;

// A downloaded database is recognised by its airports table.
const QString kProcedureLocalDataSourceImplAirports = QStringLiteral("CREATE TABLE airports (id TEXT PRIMARY KEY, name TEXT);\n");

class ProcedureLocalDataSourceImplTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::buildSqliteFile(m_dir.filePath(QStringLiteral("quillmarsh.db")), kProcedureLocalDataSourceImplAirports + test::procedureFixtureSql());
    }

    test::TempDir m_dir;
    DatabaseHelper m_helper{m_dir.path()};
    ProcedureLocalDataSourceImpl m_source{m_helper};
};

} // namespace

TEST_F(ProcedureLocalDataSourceImplTest, ListsAndAssembliesThroughTheHelper)
{
    EXPECT_TRUE(runTask(m_source.hasProcedureData()));
    const std::vector<Procedure> approaches = runTask(m_source.getApproachesForAirport(QStringLiteral("sfo")));
    EXPECT_EQ(approaches, runTask(m_source.getProceduresForAirport(QStringLiteral("KSFO"), ProcedureType::approach)));
    EXPECT_EQ(approaches.size(), 9u);
    EXPECT_EQ(runTask(m_source.getSidsForAirport(QStringLiteral("sfo"))).size(), 3u);
    EXPECT_EQ(runTask(m_source.getStarsForAirport(QStringLiteral("sfo"))).size(), 4u);

    EXPECT_EQ(fixIdsOf(runTask(m_source.getCompleteApproachWaypoints(
                  QStringLiteral("sfo"), QStringLiteral("I28L"), QStringLiteral("CEDES"), false))),
        texts({"CEDES", "ARCHI", "DUMBA", "AXMUL", "ZILED", "RW28L"}));
    EXPECT_EQ(runTask(m_source.getCompleteApproachWaypoints(
                          QStringLiteral("KSFO"), QStringLiteral("N19"), std::nullopt, false, true))
                  .size(),
        15u);
    EXPECT_EQ(fixIdsOf(runTask(m_source.getCompleteSidStarWaypoints(QStringLiteral("KSFO"), QStringLiteral("TRUKN2"),
                  ProcedureType::sid, QStringLiteral("LOSHN"), QStringLiteral("RW28L")))),
        texts({"RW28L", "SEPDY", "TRUKN", "LOSHN"}));
    EXPECT_EQ(fixIdsOf(runTask(m_source.getCompleteSidStarWaypoints(QStringLiteral("KSFO"), QStringLiteral("SERFR3"),
                  ProcedureType::star, QStringLiteral("LOSHN"), QStringLiteral("RW28L")))),
        texts({"LOSHN", "TRUKN", "DUMBA", "SEPDY", "RW28L"}));
    EXPECT_EQ(fixIdsOf(runTask(m_source.getSidStarRunwayTransitionLegs(
                  QStringLiteral("KSFO"), QStringLiteral("TRUKN2"), ProcedureType::sid, QStringLiteral("RW28L")))),
        texts({"RW28L", "SEPDY"}));
    // The helper indexes a downloaded file for the assembly's lookups.
    Database* db = runTask(m_helper.database());
    for (const char* index : {"idx_procedures_airport", "idx_procedure_waypoints_procedure", "idx_procedure_waypoints_fix"}) {
        EXPECT_TRUE(db->queryOne(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name = ?"),
                          {QString::fromLatin1(index)})
                        .has_value())
            << index;
    }
}

TEST_F(ProcedureLocalDataSourceImplTest, PartialProcedureSaysWhatIsMissing)
{
    test::LogCapture log;
    const ProcedureAssembly ghost = runTask(m_source.assembleSidStar(
        QStringLiteral("ksfo"), QStringLiteral("ghost1"), ProcedureType::star, QStringLiteral("nope"), std::nullopt));
    EXPECT_EQ(fixIdsOf(ghost.waypoints), texts({"ARCHI", "ZERO", "TXTNAV", "OSI"}));
    EXPECT_EQ(ghost.unresolvedFixIds, texts({"GHOST", "NULLI"}));
    EXPECT_EQ(log.count(QStringLiteral(
                  "ProcedureLocalDataSourceImpl: KSFO GHOST1: no transition NOPE; no position for GHOST, NULLI")),
        1)
        << log.lines().join(QLatin1Char('\n')).toStdString();

    runTask(m_source.assembleApproach(QStringLiteral("KSFO"), QStringLiteral("X99"), std::nullopt, true, false));
    EXPECT_TRUE(log.contains(QStringLiteral("ProcedureLocalDataSourceImpl: KSFO X99: procedure not found")));

    log.clear();
    runTask(m_source.assembleApproach(QStringLiteral("KSFO"), QStringLiteral("I28L"), std::nullopt, true, false));
    EXPECT_FALSE(log.contains(QStringLiteral("ProcedureLocalDataSourceImpl"))) << "a complete procedure says nothing";
}

TEST_F(ProcedureLocalDataSourceImplTest, ReplacedDatabaseIsSeenByTheNextCall)
{
    EXPECT_EQ(runTask(m_source.getApproachesForAirport(QStringLiteral("KSFO"))).size(), 9u);

    const QString replacement = m_dir.filePath(QStringLiteral("download.db"));
    test::buildSqliteFile(replacement, kProcedureLocalDataSourceImplAirports + test::procedureSchemaSql() + QStringLiteral(R"(
INSERT INTO procedures VALUES (1, 'KSFO', 'R28R', 'APPROACH', NULL, '28R', 'R');
INSERT INTO procedure_waypoints (id, procedure_id, sequence, fix_id, latitude, longitude) VALUES
    (1, 1, 10, 'FIRST', 37.7, -122.6);
)"));
    runTask(m_helper.importDatabase(replacement));

    const std::vector<Procedure> approaches = runTask(m_source.getApproachesForAirport(QStringLiteral("KSFO")));
    ASSERT_EQ(approaches.size(), 1u);
    EXPECT_EQ(approaches.front().procedureId, QStringLiteral("R28R"));
    EXPECT_EQ(fixIdsOf(runTask(m_source.getCompleteApproachWaypoints(
                  QStringLiteral("KSFO"), QStringLiteral("R28R"), std::nullopt, true))),
        texts({"FIRST"}));
}

TEST_F(ProcedureLocalDataSourceImplTest, FreshSkeletonHasNoProceduresAndBadRowsReachTheCaller)
{
    test::TempDir emptyDir;
    DatabaseHelper emptyHelper(emptyDir.path());
    ProcedureLocalDataSourceImpl empty(emptyHelper);
    EXPECT_FALSE(runTask(empty.hasProcedureData()));
    EXPECT_TRUE(runTask(empty.getSidsForAirport(QStringLiteral("KSFO"))).empty());
    EXPECT_TRUE(runTask(empty.getCompleteApproachWaypoints(QStringLiteral("KSFO"), QStringLiteral("I28L"), std::nullopt, true))
                    .empty());

    Database* db = runTask(m_helper.database());
    db->executeScript(QStringLiteral(R"(
INSERT INTO procedures VALUES (60, 'KSFO', 'BAD1', 'STAR', NULL, NULL, '2');
INSERT INTO procedure_waypoints (id, procedure_id, sequence, fix_id, latitude, longitude) VALUES
    (6001, 60, 10, 'AXMUL', 'north', -122.0);
)"));
    const std::optional<RowTypeError> error = test::exceptionOf<RowTypeError>(m_source.getCompleteSidStarWaypoints(
        QStringLiteral("KSFO"), QStringLiteral("BAD1"), ProcedureType::star, std::nullopt));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->column(), QStringLiteral("latitude"));
}

} // namespace qm
