/*
 * Three in-memory data sources answer waypoint queries from one shared FakeWaypointWorld, and its
 * service() hands all three to a WaypointSearchService. The searches, the nearby queries and the
 * airport lookup by id first await the world's pass(), the one place where holding and failing
 * take effect, and then filter the world's lists. The remaining overrides answer at once, mostly
 * with nothing. The sources keep only a reference, so the world must outlive the service and any
 * query still waiting.
 */
#pragma once

#include "data/aviation/airport_local_data_source.h"
#include "data/aviation/fix_local_data_source.h"
#include "data/aviation/navaid_local_data_source.h"
#include "data/flight_plan/waypoint_search_service.h"
#include "support/coroutine_gate.h"

#include <QStringList>

#include <memory>
#include <stdexcept>

namespace qm::test {

// The records behind a fake waypoint search and how its queries behave: every query is counted,
// may be held at a gate until the test opens it, and fails while `failing` is set.
struct FakeWaypointWorld {
    QList<AirportModel> airports;
    QList<NavaidModel> navaids;
    QList<FixModel> fixes;
    bool failing = false;
    bool holding = false;
    CoroutineGate gate;
    // Only searchAirports adds to this and to `queries`, so a search that asks all three sources
    // counts once, not three times.
    int searches = 0;
    // Grows in getAirportsNearby alone; nearby queries for navaids and fixes leave no trace here.
    int nearbyQueries = 0;
    QStringList queries;

    static AirportModel airport(const QString& id, const QString& icao, const QString& name, LatLng at)
    {
        AirportModel a;
        a.id = id;
        // An empty argument leaves icaoId unset, so the record stands for an airport without an
        // ICAO id rather than one whose id is blank.
        if (!icao.isEmpty()) {
            a.icaoId = icao;
        }
        a.name = name;
        a.city = QStringLiteral("Town");
        a.state = QStringLiteral("CA");
        a.location = at;
        return a;
    }
    static NavaidModel navaid(const QString& id, const QString& name, LatLng at)
    {
        NavaidModel n;
        n.id = id;
        n.name = name;
        n.type = NavaidType::vortac;
        n.frequency = 116.8;
        n.location = at;
        return n;
    }
    static FixModel fix(const QString& id, LatLng at)
    {
        FixModel f;
        f.id = id;
        f.name = id;
        f.category = FixCategory::rnav;
        f.location = at;
        return f;
    }

    // A search service over this world, without user waypoints.
    std::shared_ptr<WaypointSearchService> service();

    // The hold comes before the failure, and `failing` is read only once the wait is over, so a
    // test can choose the outcome while a query is held. `holding` is read once on entry: clearing
    // it later does not wake a query that already waits at the gate.
    QCoro::Task<> pass()
    {
        if (holding) {
            // The awaited object is a named local, so it lives in the coroutine frame for as long
            // as the query is suspended.
            auto waiting = gate.wait();
            co_await waiting;
        }
        if (failing) {
            throw std::runtime_error("aviation database is not installed");
        }
    }
    // Matches inside the id, and inside the name too when `byName` is set, ignoring case: "oa"
    // finds "OAK". Empty text matches every record. The result keeps the list's order and is cut
    // to the first 50.
    template <typename T>
    static QList<T> containing(const QList<T>& all, const QString& text, bool byName)
    {
        QList<T> found;
        for (const T& r : all) {
            if (r.id.contains(text, Qt::CaseInsensitive) || (byName && r.name.contains(text, Qt::CaseInsensitive))) {
                found.append(r);
            }
        }
        return found.mid(0, 50);
    }
};

class FakeWaypointAirports : public AirportLocalDataSource {
public:
    explicit FakeWaypointAirports(FakeWaypointWorld& world) : m_world(world) {}
    QCoro::Task<std::optional<AirportModel>> getAirportById(QString id) override
    {
        auto passing = m_world.pass();
        // When pass() throws, the exception leaves through this await and reaches whoever awaits
        // the query. The airport list is read only afterwards, so changes made during a hold are
        // seen.
        co_await std::move(passing);
        std::optional<AirportModel> found;
        for (const AirportModel& a : m_world.airports) {
            // Only the asked id is raised to upper case, so "ksfo" finds a record stored as
            // "KSFO", while stored ids must be upper case to match. An unset icaoId equals no id.
            if (a.id == id.toUpper() || a.icaoId == id.toUpper()) {
                found = a;
                break;
            }
        }
        co_return found;
    }
    QCoro::Task<std::optional<AirportModel>> getAirportByIcao(QString) override { co_return std::nullopt; }
    QCoro::Task<QList<AirportModel>> searchAirports(QString query) override
    {
        // Counted and recorded before the gate, so a test can see a search that is still held or
        // that goes on to fail.
        ++m_world.searches;
        m_world.queries.append(query);
        auto passing = m_world.pass();
        co_await std::move(passing);
        QList<AirportModel> found;
        for (const AirportModel& a : m_world.airports) {
            // An unset ICAO id is read as empty text, which contains no query except the empty
            // one.
            if (a.id.contains(query, Qt::CaseInsensitive) || a.icaoId.value_or(QString()).contains(query, Qt::CaseInsensitive) ||
                a.name.contains(query, Qt::CaseInsensitive)) {
                found.append(a);
            }
        }
        co_return found.mid(0, 50);
    }
    QCoro::Task<QList<AirportModel>> getAirportsNearby(LatLng, double, std::optional<int> limit) override
    {
        ++m_world.nearbyQueries;
        auto passing = m_world.pass();
        co_await std::move(passing);
        // Position and radius play no part: the answer is the head of the list in the order the
        // test gave. Without a limit, -1 makes mid() take everything; a limit of 2 over five
        // airports gives the first two.
        co_return m_world.airports.mid(0, limit.value_or(-1));
    }
    QCoro::Task<QList<AirportModel>> getIcaoAirportsInBounds(LatLngBounds) override { co_return {}; }
    QCoro::Task<QHash<QString, LatLng>> getAirportLocations(QSet<QString>) override { co_return {}; }
    QCoro::Task<QList<FrequencyModel>> getFrequenciesForAirport(QString) override { co_return {}; }
    QCoro::Task<QList<RunwayModel>> getRunwaysForAirport(QString) override { co_return {}; }
    QCoro::Task<QList<NearbyAtcFrequency>> getAtcFrequenciesNearby(LatLng, double) override { co_return {}; }
    QCoro::Task<QList<NearbyAtcFrequency>> getCenterFrequenciesNearby(LatLng) override { co_return {}; }
    // Does not go through pass(), so the count is answered even while queries are held or failing.
    QCoro::Task<int> getAirportCount() override { co_return static_cast<int>(m_world.airports.size()); }

private:
    FakeWaypointWorld& m_world;
};

class FakeWaypointNavaids : public NavaidLocalDataSource {
public:
    explicit FakeWaypointNavaids(FakeWaypointWorld& world) : m_world(world) {}
    QCoro::Task<std::optional<NavaidModel>> getNavaidById(QString) override { co_return std::nullopt; }
    QCoro::Task<QList<NavaidModel>> getNavaidsNearby(LatLng, int limit, double) override
    {
        auto passing = m_world.pass();
        co_await std::move(passing);
        // Takes the first `limit` navaids in list order, wherever they lie; distances are not
        // computed.
        co_return m_world.navaids.mid(0, limit);
    }
    QCoro::Task<QList<NavaidModel>> searchNavaids(QString query) override
    {
        auto passing = m_world.pass();
        co_await std::move(passing);
        co_return FakeWaypointWorld::containing(m_world.navaids, query, true);
    }

private:
    FakeWaypointWorld& m_world;
};

class FakeWaypointFixes : public FixLocalDataSource {
public:
    explicit FakeWaypointFixes(FakeWaypointWorld& world) : m_world(world) {}
    QCoro::Task<std::optional<FixModel>> getFixById(QString) override { co_return std::nullopt; }
    QCoro::Task<QList<FixModel>> getFixesNearby(LatLng, int limit, double) override
    {
        auto passing = m_world.pass();
        co_await std::move(passing);
        co_return m_world.fixes.mid(0, limit);
    }
    QCoro::Task<QList<FixModel>> searchFixes(QString query) override
    {
        auto passing = m_world.pass();
        co_await std::move(passing);
        // Matches on the id alone, unlike navaids. Records made by fix() carry the id as their
        // name, so nothing is lost for them.
        co_return FakeWaypointWorld::containing(m_world.fixes, query, false);
    }

private:
    FakeWaypointWorld& m_world;
};

// Defined after the three sources because make_shared needs their complete types. Each call builds
// new sources over the same world, so services made by separate calls share its records, counters
// and gate.
inline std::shared_ptr<WaypointSearchService> FakeWaypointWorld::service()
{
    return std::make_shared<WaypointSearchService>(WaypointSearchSources{std::make_shared<FakeWaypointAirports>(*this),
                                                                         std::make_shared<FakeWaypointNavaids>(*this),
                                                                         std::make_shared<FakeWaypointFixes>(*this)});
}

} // namespace qm::test
