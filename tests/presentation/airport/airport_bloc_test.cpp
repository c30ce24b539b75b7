/*
 * Drives the airport bloc with events and checks the state it reaches for selection, counting,
 * search and the nearby lookup with its center and TRACON. Most tests run the real data source and
 * repository over a small database built from SQL text; the test for late answers uses a
 * repository whose replies it can hold back. Loading is asynchronous, so a test adds an event,
 * waits for a condition on the state and only then checks the rest. Events that clear something
 * are checked right after add, with no wait.
 */
#include "presentation/airport/airport_bloc.h"

#include "data/aviation/airport_local_data_source.h"
#include "data/aviation/airport_repository_impl.h"
#include "data/aviation/aviation_database_test.h"
#include "domain/aviation/airport_repository.h"
#include "support/coroutine_gate.h"
#include "support/run_task.h"

#include <QSignalSpy>

#include <iostream>

namespace qm {
namespace {

using test::waitUntil;

// Builds a GeoJSON polygon for the box between two corners, longitude before latitude. Each
// numbered marker is replaced wherever it occurs, so four arguments fill all ten numbers. For
// (-123, 46, -121, 48) the ring runs (-123,46), (-121,46), (-121,48), (-123,48) and back to
// (-123,46), since a ring must end on its first point.
QString airportBlocSquare(double lon0, double lat0, double lon1, double lat1)
{
    return QStringLiteral("{\"type\":\"Polygon\",\"coordinates\":[[[%1,%2],[%3,%2],[%3,%4],[%1,%4],[%1,%2]]]}")
        .arg(lon0)
        .arg(lat0)
        .arg(lon1)
        .arg(lat1);
}

// Both rows use the same %1, so a single arg call with a polygon gives the center and the TRACON
// the same area.
const QString kAirportBlocAirspace = QStringLiteral(
    "CREATE TABLE airspace (id TEXT PRIMARY KEY, name TEXT, airspace_class TEXT, lower_altitude_ft INTEGER, "
    "upper_altitude_ft INTEGER, lower_altitude_ref TEXT, upper_altitude_ref TEXT, controlling_agency TEXT, "
    "local_type TEXT, timesofuse TEXT, geometry_json TEXT);"
    "INSERT INTO airspace VALUES ('ZSE', 'SEATTLE CENTER', 'ARTCC', 0, 60000, 'SFC', 'MSL', NULL, NULL, NULL, '%1');"
    "INSERT INTO airspace VALUES ('T1', 'SEATTLE APPROACH', 'TRACON', 0, 10000, 'SFC', 'MSL', 'S46', NULL, NULL, '%1');");

// A small aviation database: Seattle with two runways and two frequencies, and a few fields.
const QString kAirportBlocDatabase = QStringLiteral(
    "CREATE TABLE airports (id TEXT PRIMARY KEY, icao_id TEXT, name TEXT, city TEXT, state TEXT, latitude REAL, longitude REAL, "
    "control_tower TEXT);"
    "INSERT INTO airports VALUES ('SEA', 'KSEA', 'Seattle-Tacoma Intl', 'Seattle', 'WA', 47.449, -122.309, 'Y');"
    "INSERT INTO airports VALUES ('BFI', 'KBFI', 'Boeing Field', 'Seattle', 'WA', 47.53, -122.30, 'Y');"
    "INSERT INTO airports VALUES ('S50', NULL, 'Auburn Muni', 'Auburn', 'WA', 47.33, -122.23, 'N');"
    "CREATE TABLE runways (id INTEGER PRIMARY KEY, airport_id TEXT, runway_id TEXT, length INTEGER);"
    "INSERT INTO runways VALUES (1, 'SEA', '16L/34R', 11901), (2, 'SEA', '16R/34L', 8500), (3, 'BFI', '14R/32L', 10000);"
    "CREATE TABLE frequencies (id INTEGER PRIMARY KEY, airport_id TEXT, frequency_type TEXT, frequency REAL, frequency_name TEXT);"
    "INSERT INTO frequencies VALUES (1, 'SEA', 'TWR', 119.9, NULL), (2, 'SEA', 'GND', 121.7, NULL), (3, 'BFI', 'TWR', 120.6, NULL);");

class AirportBlocTest : public test::AviationDatabaseTest {
protected:
    void TearDown() override
    {
        // Null in a test that builds its own bloc instead of calling blocOver.
        if (m_bloc) {
            m_bloc->close();
        }
    }
    // Opens a database from the SQL and builds the bloc on it twice over: through the repository
    // for airports and through the area lookups for airspace. The fixture owns the bloc, so the
    // returned reference is good until the next call or the end of the test.
    AirportBloc& blocOver(const QString& sql)
    {
        DatabaseHelper& database = useDatabase(sql);
        m_bloc = std::make_unique<AirportBloc>(
            std::make_shared<AirportRepositoryImpl>(std::make_shared<AirportLocalDataSourceImpl>(database)),
            AirportAreaLookups::over(database), m_clock);
        return *m_bloc;
    }

    // Declared before the bloc, which is built with it, so that it is destroyed later.
    ManualClock m_clock;
    std::unique_ptr<AirportBloc> m_bloc;
};

TEST_F(AirportBlocTest, UnknownIdFailsAndKeepsTheSelection)
{
    AirportBloc& bloc = blocOver(kAirportBlocDatabase);
    bloc.add(SelectAirport{QStringLiteral("SEA")});
    // The first selection must be complete before the failing one is sent, or there would be
    // nothing to keep.
    ASSERT_TRUE(waitUntil([&] { return bloc.state().status == AirportStatus::success; }));
    bloc.add(SelectAirport{QStringLiteral("ZZZZ")});
    ASSERT_TRUE(waitUntil([&] { return bloc.state().status == AirportStatus::failure; }));
    EXPECT_EQ(bloc.state().errorMessage, QStringLiteral("Airport not found: ZZZZ"));
    ASSERT_TRUE(bloc.state().selectedAirport);
    EXPECT_EQ(bloc.state().selectedAirport->id, QStringLiteral("SEA"));
    // Rows 1 and 2 of each table belong to SEA and row 3 to BFI, so two also shows that the rows
    // were filtered by airport.
    EXPECT_EQ(bloc.state().runways.size(), 2);
    EXPECT_EQ(bloc.state().frequencies.size(), 2);
}

TEST_F(AirportBlocTest, IcaoIdLoadsRunwaysAndFrequenciesUnderTheAirportsOwnId)
{
    AirportBloc& bloc = blocOver(kAirportBlocDatabase);
    // The runway and frequency rows are stored under SEA, so looking them up by the id given here,
    // KSEA, would find none.
    bloc.add(SelectAirport{QStringLiteral("KSEA")});
    ASSERT_TRUE(waitUntil([&] { return bloc.state().status == AirportStatus::success; }));
    EXPECT_EQ(bloc.state().selectedAirport->id, QStringLiteral("SEA"));
    QStringList runways;
    for (const Runway& runway : bloc.state().runways) {
        runways << runway.designation;
    }
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(runways, (QStringList{"16L/34R", "16R/34L"}));
    EXPECT_EQ(bloc.state().frequencies.size(), 2);
    EXPECT_FALSE(bloc.state().errorMessage);
}

TEST_F(AirportBlocTest, SearchCountAndClearing)
{
    AirportBloc& bloc = blocOver(kAirportBlocDatabase);
    bloc.add(LoadAirportCount{});
    ASSERT_TRUE(waitUntil([&] { return bloc.state().airportCount == 3; }));
    // The answer may come at once (an in-memory index): record the searching state as it passes.
    bool sawSearching = false;
    // Connected before the event is added, since a state that passes during add would otherwise be
    // missed.
    const QMetaObject::Connection watching = QObject::connect(&bloc, &BlocBase::stateChanged, &bloc, [&] {
        // Once true it stays true, so the later success state can't wipe out what was seen.
        sawSearching = sawSearching || (bloc.state().isSearching() && bloc.state().searchQuery == QStringLiteral("sea"));
    });
    // The blanks around the word are deliberate: the state must hold the trimmed query, both while
    // searching and afterwards.
    bloc.add(SearchAirports{QStringLiteral("  sea ")});
    ASSERT_TRUE(waitUntil([&] { return bloc.state().status == AirportStatus::success; }));
    QObject::disconnect(watching);
    EXPECT_TRUE(sawSearching);
    EXPECT_EQ(bloc.state().searchQuery, QStringLiteral("sea"));
    QStringList found;
    for (const Airport& airport : bloc.state().searchResults) {
        found << airport.id;
    }
    // Only SEA is required, because Boeing Field's city is Seattle too and may also match.
    EXPECT_TRUE(found.contains(QStringLiteral("SEA")));
    // Blanks only behave like ClearSearch.
    bloc.add(SearchAirports{QStringLiteral("   ")});
    EXPECT_EQ(bloc.state().status, AirportStatus::initial);
    EXPECT_FALSE(bloc.state().hasSearchResults());
    EXPECT_EQ(bloc.state().searchQuery, QString());
}

// An answer for an older query never replaces the answer for the newer one.
class HeldSearchRepository : public AirportRepository {
public:
    // Keyed by the exact query text. The gates belong to the test and must outlive any search that
    // waits on them.
    QHash<QString, test::CoroutineGate*> gates;
    QCoro::Task<Result<Airport>> getAirportById(QString id) override { co_return Failure(FailureKind::notFound, QStringLiteral("Airport not found: ") + id); }
    QCoro::Task<Result<QList<Airport>>> getAirportsNearby(LatLng, double, int) override { co_return QList<Airport>{}; }
    QCoro::Task<Result<QList<NearbyAtcFrequency>>> getAtcFrequenciesNearby(LatLng, double) override { co_return QList<NearbyAtcFrequency>{}; }
    QCoro::Task<Result<QList<Frequency>>> getFrequenciesForAirport(QString) override { co_return QList<Frequency>{}; }
    QCoro::Task<Result<QList<Runway>>> getRunwaysForAirport(QString) override { co_return QList<Runway>{}; }
    QCoro::Task<Result<QList<Airport>>> searchAirports(QString query) override
    {
        // A query without a gate gives a null pointer here and is answered without waiting.
        test::CoroutineGate* gate = gates.value(query);
        if (gate) {
            // The awaitable is kept in a named variable, so it lives in the coroutine's frame for
            // as long as the search is suspended.
            auto waiting = gate->wait();
            co_await waiting;
        }
        Airport airport;
        // The query comes back as the airport's id, which lets a test tell which search an answer
        // belongs to.
        airport.id = query;
        co_return QList<Airport>{airport};
    }
    QCoro::Task<Result<int>> getAirportCount() override { co_return 0; }
};

TEST_F(AirportBlocTest, AnAnswerForAnOlderQueryIsDropped)
{
    auto repository = std::make_shared<HeldSearchRepository>();
    test::CoroutineGate slow;
    // Only KS is held back; KSEA has no gate, so the newer query is answered first.
    repository->gates.insert(QStringLiteral("KS"), &slow);
    AirportBloc bloc(repository, {}, m_clock);
    bloc.add(SearchAirports{QStringLiteral("KS")});
    bloc.add(SearchAirports{QStringLiteral("KSEA")});
    // Success can only come from KSEA here, as the KS search is still waiting at its gate.
    ASSERT_TRUE(waitUntil([&] { return bloc.state().status == AirportStatus::success; }));
    // Lets the older answer arrive after the newer one is in the state, and the event loop then
    // runs so that it has its chance to do damage before the checks.
    slow.open();
    QCoreApplication::processEvents();
    ASSERT_EQ(bloc.state().searchResults.size(), 1);
    EXPECT_EQ(bloc.state().searchResults.first().id, QStringLiteral("KSEA"));
    EXPECT_EQ(bloc.state().searchQuery, QStringLiteral("KSEA"));
    // This bloc is local, so the fixture's TearDown doesn't close it.
    bloc.close();
}

TEST_F(AirportBlocTest, NearbyKeepsTheTwentyBestRankedNotTheNearest)
{
    // Forty fields north of the point, 0.5 NM apart: the nearer twenty plain, the farther twenty
    // towered with an ICAO id (ranked as 0.8 of their distance): P1-P18 and T21, T22 are best.
    QString sql = QStringLiteral(
        "CREATE TABLE airports (id TEXT PRIMARY KEY, icao_id TEXT, name TEXT, city TEXT, state TEXT, latitude REAL, longitude REAL, "
        "control_tower TEXT);");
    for (int i = 1; i <= 40; ++i) {
        const bool towered = i > 20;
        // The second value has no quotes around it because it brings its own, or is a bare NULL.
        sql += QStringLiteral("INSERT INTO airports VALUES ('%1', %2, 'Field', 'Town', 'WA', %3, -122.0, '%4');")
                   .arg(towered ? QStringLiteral("T%1").arg(i) : QStringLiteral("P%1").arg(i))
                   .arg(towered ? QStringLiteral("'KT%1'").arg(i) : QStringLiteral("NULL"))
                   .arg(47.0 + i * 0.5 / 60.0, 0, 'f', 8)
                   .arg(towered ? QStringLiteral("Y") : QStringLiteral("N"));
    }
    // The square spans 46 to 48 north and 121 to 123 west, so the search point lies inside both
    // airspaces.
    AirportBloc& bloc = blocOver(sql + kAirportBlocAirspace.arg(airportBlocSquare(-123, 46, -121, 48)));
    bloc.add(LoadNearbyAirports{47.0, -122.0});
    // The TRACON flag is awaited rather than the list, because the area checks below need that
    // lookup to be done.
    ASSERT_TRUE(waitUntil([&] { return bloc.state().traconLookupComplete; }));
    QStringList ids;
    for (const Airport& airport : bloc.state().nearbyAirports) {
        ids << airport.id;
    }
    ASSERT_EQ(ids.size(), 20);
    // The cut falls between P18 and T23: T21 ranks as 10.5 * 0.8 = 8.4, T22 as 8.8 and P18 as 9.0,
    // while T23 ranks as 9.2, P19 as 9.5 and P20 as 10. Eighteen plain fields and two towered ones
    // make twenty.
    for (const QString& id : {QStringLiteral("T21"), QStringLiteral("T22"), QStringLiteral("P18")}) {
        EXPECT_TRUE(ids.contains(id)) << id.toStdString();
    }
    for (const QString& id : {QStringLiteral("P19"), QStringLiteral("P20"), QStringLiteral("T23")}) {
        EXPECT_FALSE(ids.contains(id)) << id.toStdString();
    }
    EXPECT_EQ(bloc.state().artccId, QStringLiteral("ZSE"));
    // The TRACON is known by its controlling agency, S46, and not by its row's id, T1.
    EXPECT_EQ(bloc.state().traconId, QStringLiteral("S46"));
    EXPECT_FALSE(bloc.state().nearbyLoading);
}

TEST_F(AirportBlocTest, AFailedNearbyQueryStillFindsTheCenterAndTracon)
{
    // An airports table without positions: the nearby query fails.
    AirportBloc& bloc = blocOver(QStringLiteral("CREATE TABLE airports (id TEXT PRIMARY KEY, name TEXT);") +
                                 kAirportBlocAirspace.arg(airportBlocSquare(-123, 46, -121, 48)));
    bloc.add(LoadNearbyAirports{47.0, -122.0});
    ASSERT_TRUE(waitUntil([&] { return bloc.state().traconLookupComplete; }));
    EXPECT_TRUE(bloc.state().nearbyAirports.isEmpty());
    ASSERT_TRUE(bloc.state().errorMessage);
    // Only the start is compared, as the rest of the message depends on the error underneath.
    EXPECT_TRUE(bloc.state().errorMessage->startsWith(QStringLiteral("Failed to get nearby airports: "))) << bloc.state().errorMessage->toStdString();
    EXPECT_EQ(bloc.state().artccId, QStringLiteral("ZSE"));
    EXPECT_EQ(bloc.state().artccName, QStringLiteral("SEATTLE CENTER"));
    EXPECT_EQ(bloc.state().traconId, QStringLiteral("S46"));
    EXPECT_EQ(bloc.state().traconName, QStringLiteral("SEATTLE APPROACH"));

    // Clearing takes the area results and the search center away along with the airports.
    bloc.add(ClearNearbyAirports{});
    EXPECT_FALSE(bloc.state().traconLookupComplete);
    EXPECT_FALSE(bloc.state().artccId);
    EXPECT_FALSE(bloc.state().nearbySearchCenter);
}

} // namespace
} // namespace qm
