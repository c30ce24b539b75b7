/*
 * Times the assembly of one approach, the assembly of one departure and the listing of an
 * airport's approaches against a generated database, each with and without indexes. The database
 * is filled once, on first use, and shared by the three benchmarks. Before its timed loop each
 * benchmark sets the index state from its argument, then walks through the airports so that
 * successive iterations ask for different rows. The procedure, transition and runway names in the
 * queries must match those the fill writes.
 */
#include "core/database/database.h"
#include "data/procedures/procedure_assembler.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>
#include <random>

namespace qm {

namespace {

// A nationwide procedure set: 600 airports, each with 8 approaches (transition, two finals, a
// missed approach), 2 SIDs and 2 STARs (runway transition, common route, enroute transition):
// about 29,000 segment rows and 230,000 leg points, a third of them without a stored position
// and placed through 60,000 fixes and 3,000 navaids.
constexpr int kAirports = 600;
constexpr int kFixes = 60000;
constexpr int kNavaids = 3000;
constexpr int kPointsPerSegment = 8;

// Three base-36 digits, zero-padded and upper-cased because arg() writes lower-case letters: 0
// gives K000 and 599 gives K0GN. The fill and the benchmarks both build ids here, so the queries
// find their rows.
QString airportId(int i)
{
    return QStringLiteral("K%1").arg(i, 3, 36, QLatin1Char('0')).toUpper();
}

// Four base-36 digits keep the names unique for the whole range: 59999 gives F1AAN.
QString fixName(int i)
{
    return QStringLiteral("F%1").arg(i, 4, 36, QLatin1Char('0')).toUpper();
}

// Owns the temporary folder and the one database in it. The rows stay fixed after construction;
// only the indexes change between benchmarks.
class ProcedureDatabase {
public:
    // The function-local static is built by the first caller, which pays for the fill before its
    // timed loop starts.
    static ProcedureDatabase& shared()
    {
        static ProcedureDatabase database;
        return database;
    }

    // The file as a data host might ship it, or with indexes on the columns the assembly filters.
    Database& db(bool indexed)
    {
        // Both branches act on the same database, so a later call also changes what earlier
        // holders of the reference see. The IF clauses make a repeated call with the same argument
        // harmless, which matters because a benchmark function can be entered several times.
        if (indexed) {
            m_db->executeScript(QStringLiteral(
                "CREATE INDEX IF NOT EXISTS idx_procedures_airport ON procedures(airport_id, procedure_id);"
                "CREATE INDEX IF NOT EXISTS idx_procedure_waypoints_procedure ON procedure_waypoints(procedure_id);"
                "CREATE INDEX IF NOT EXISTS idx_procedure_waypoints_fix ON procedure_waypoints(fix_id);"));
        } else {
            m_db->executeScript(QStringLiteral("DROP INDEX IF EXISTS idx_procedures_airport;"
                                               "DROP INDEX IF EXISTS idx_procedure_waypoints_procedure;"
                                               "DROP INDEX IF EXISTS idx_procedure_waypoints_fix;"));
        }
        return *m_db;
    }

private:
    ProcedureDatabase() : m_db(Database::open(m_dir.filePath(QStringLiteral("quillmarsh.db"))))
    {
        // A fixed seed repeats the same data from run to run with the same standard library.
        std::mt19937_64 rng(5);
        std::uniform_real_distribution<double> lat(25.0, 49.0);
        std::uniform_real_distribution<double> lon(-124.0, -67.0);
        // Both bounds are inclusive, hence the minus one.
        std::uniform_int_distribution<int> anyFix(0, kFixes - 1);
        m_db->executeScript(QStringLiteral(
            "CREATE TABLE procedures (id INTEGER PRIMARY KEY, airport_id TEXT, procedure_id TEXT, procedure_type TEXT,"
            "    transition_id TEXT, runway TEXT, route_type TEXT);"
            "CREATE TABLE procedure_waypoints (id INTEGER PRIMARY KEY, procedure_id INTEGER, sequence INTEGER,"
            "    fix_id TEXT, latitude REAL, longitude REAL, path_term TEXT, turn_direction TEXT, altitude_desc TEXT,"
            "    altitude1 INTEGER, altitude2 INTEGER, speed_limit INTEGER, waypoint_desc TEXT, outbound_course REAL,"
            "    inbound_course REAL);"
            "CREATE TABLE navaids (id TEXT PRIMARY KEY, latitude REAL, longitude REAL);"
            "CREATE TABLE fixes (id TEXT PRIMARY KEY, latitude REAL, longitude REAL);"));
        // One transaction around all the inserts avoids a commit for every row.
        m_db->transaction([&] {
            for (int i = 0; i < kFixes; ++i) {
                m_db->execute(QStringLiteral("INSERT INTO fixes VALUES (?, ?, ?)"), {fixName(i), lat(rng), lon(rng)});
            }
            for (int i = 0; i < kNavaids; ++i) {
                m_db->execute(QStringLiteral("INSERT INTO navaids VALUES (?, ?, ?)"),
                    {QStringLiteral("N%1").arg(i, 3, 36, QLatin1Char('0')).toUpper(), lat(rng), lon(rng)});
            }
            qint64 rowId = 0;
            qint64 pointId = 0;
            // Writes one segment row and its leg points. The points' procedure_id holds the
            // segment's numeric row id, not the text procedure_id of the procedures table.
            const auto addSegment = [&](const QString& airport, const QString& procedure, const char* type,
                                        const SqlValue& transition, const char* routeType) {
                ++rowId;
                m_db->execute(QStringLiteral("INSERT INTO procedures VALUES (?, ?, ?, ?, ?, '28L', ?)"),
                    {rowId, airport, procedure, type, transition, routeType});
                for (int k = 0; k < kPointsPerSegment; ++k) {
                    // Tested before pointId is incremented, so ids 1, 4, 7 and so on have neither
                    // latitude nor longitude. As 8 is not a multiple of 3, the gaps shift from
                    // segment to segment: places 0, 3 and 6 in the first, 1, 4 and 7 in the
                    // second.
                    const bool stored = (pointId % 3) != 0;
                    m_db->execute(QStringLiteral("INSERT INTO procedure_waypoints (id, procedure_id, sequence, fix_id, "
                                                 "latitude, longitude, path_term, waypoint_desc) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                        {++pointId, rowId, 10 * (k + 1), fixName(anyFix(rng)), stored ? SqlValue(lat(rng)) : SqlValue(),
                            stored ? SqlValue(lon(rng)) : SqlValue(), k == 0 ? "PI" : "TF",
                            k == kPointsPerSegment - 1 ? SqlValue("M   ") : SqlValue()});
                }
            };
            // Each airport gets 8 x 4 + 4 x 3 = 44 segments, in all 26,400 segments with 211,200
            // leg points.
            for (int a = 0; a < kAirports; ++a) {
                const QString airport = airportId(a);
                for (int p = 0; p < 8; ++p) {
                    const QString approach = QStringLiteral("R%1").arg(p);
                    addSegment(airport, approach, "APPROACH", QStringLiteral("TRANS"), "A");
                    addSegment(airport, approach, "APPROACH", SqlValue(), "R");
                    addSegment(airport, approach, "APPROACH", QString(), "R");
                    addSegment(airport, approach, "APPROACH", SqlValue(), "Z");
                }
                for (const char* type : {"SID", "STAR"}) {
                    for (int p = 0; p < 2; ++p) {
                        const QString procedure = QStringLiteral("%1%2").arg(QString::fromLatin1(type)).arg(p);
                        addSegment(airport, procedure, type, QStringLiteral("RW28L"), "4");
                        addSegment(airport, procedure, type, SqlValue(), "5");
                        addSegment(airport, procedure, type, QStringLiteral("ENRT"), "6");
                    }
                }
            }
        });
    }

    // Declared before m_db, whose initialiser needs the folder's path; in reverse order, the
    // database is destroyed before the folder is removed.
    QTemporaryDir m_dir;
    std::unique_ptr<Database> m_db;
};

void approachAssembly(benchmark::State& state)
{
    Database& db = ProcedureDatabase::shared().db(state.range(0) != 0);
    int airport = 0;
    for (auto _ : state) {
        // The assembler is built inside the loop, so its construction counts in the time. The
        // airport wraps to the first after 600 iterations.
        const ProcedureAssembly assembly = ProcedureAssembler(db).assembleApproach(
            airportId(airport++ % kAirports), QStringLiteral("R3"), QStringLiteral("TRANS"), true, true);
        benchmark::DoNotOptimize(assembly.waypoints.data());
    }
}
BENCHMARK(approachAssembly)->ArgName("indexed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// SID1 is the second of the two departures each airport has; its three segments hold 24 leg
// points.
void departureAssembly(benchmark::State& state)
{
    Database& db = ProcedureDatabase::shared().db(state.range(0) != 0);
    int airport = 0;
    for (auto _ : state) {
        const ProcedureAssembly assembly = ProcedureAssembler(db).assembleSidStar(airportId(airport++ % kAirports),
            QStringLiteral("SID1"), ProcedureType::sid, QStringLiteral("ENRT"), QStringLiteral("RW28L"));
        benchmark::DoNotOptimize(assembly.waypoints.data());
    }
}
BENCHMARK(departureAssembly)->ArgName("indexed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The type filter leaves 32 of an airport's 44 segment rows, those of its eight approaches.
void procedureList(benchmark::State& state)
{
    Database& db = ProcedureDatabase::shared().db(state.range(0) != 0);
    int airport = 0;
    for (auto _ : state) {
        const std::vector<Procedure> list =
            ProcedureAssembler(db).proceduresForAirport(airportId(airport++ % kAirports), ProcedureType::approach);
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(procedureList)->ArgName("indexed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace qm
