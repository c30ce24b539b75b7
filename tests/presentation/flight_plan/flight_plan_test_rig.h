#pragma once

#include "data/sync/sync_test_fixture.h"
#include "presentation/flight_plan/flight_plan_bloc.h"

#include <QJsonArray>

#include <memory>
#include <vector>

namespace qm::test {

// Flight-plan holders over a real "user_data.db" and a fake backend on 127.0.0.1 (online unless
// a test goes offline), on a manual clock.
class FlightPlanTestRig : public SyncTestFixture {
protected:
    ~FlightPlanTestRig() override
    {
        for (auto& bloc : m_blocs) {
            bloc->close();
            EXPECT_TRUE(waitUntil([&] { return bloc->isRouteRowIdle(); }));
        }
    }

    FlightPlanServices services() { return FlightPlanServices{*m_convex, *m_cache, *m_connectivity, *m_sync}; }

    // A holder; the session's (which shares the current-route row) unless told otherwise. Waits
    // until its restore of the row has ended.
    FlightPlanBloc& makeBloc(FlightPlanBloc::CurrentRouteRow row = FlightPlanBloc::CurrentRouteRow::shared)
    {
        m_blocs.push_back(std::make_unique<FlightPlanBloc>(services(), row, m_clock));
        FlightPlanBloc& bloc = *m_blocs.back();
        EXPECT_TRUE(waitUntil([&] { return bloc.isRouteRowIdle(); }));
        return bloc;
    }
    void settle(FlightPlanBloc& bloc) { EXPECT_TRUE(waitUntil([&] { return bloc.isRouteRowIdle(); })); }

    void goOffline()
    {
        m_monitor->interfaces = {};
        run(m_connectivity->checkConnectivity());
        ASSERT_FALSE(m_connectivity->isConnected());
    }

    static Waypoint waypoint(const QString& id, double lat = 0, double lon = 0)
    {
        Waypoint w;
        w.type = WaypointType::fix;
        w.identifier = id;
        w.location = {lat, lon};
        return w;
    }
    // Waypoints named by the letters, each a tenth of a degree east of the last.
    static std::vector<Waypoint> route(const QStringList& ids)
    {
        std::vector<Waypoint> list;
        for (const QString& id : ids) {
            list.push_back(waypoint(id, 39.0, -105.0 + 0.1 * static_cast<double>(list.size())));
        }
        return list;
    }
    static QStringList idsOf(const std::vector<Waypoint>& waypoints)
    {
        QStringList ids;
        for (const Waypoint& w : waypoints) {
            ids << w.identifier;
        }
        return ids;
    }
    static FlightPlan savedPlan(const QString& id, const QStringList& ids, FlightPlanStatus status = FlightPlanStatus::draft)
    {
        FlightPlan plan;
        plan.id = id;
        plan.name = QStringLiteral("Plan ") + id;
        plan.departure = ids.isEmpty() ? QString() : ids.first();
        plan.destination = ids.isEmpty() ? QString() : ids.last();
        plan.waypoints = route(ids);
        plan.status = status;
        plan.createdAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
        plan.updatedAt = plan.createdAt;
        return plan;
    }
    static QJsonArray listJson(const std::vector<FlightPlan>& plans)
    {
        QJsonArray list;
        for (const FlightPlan& plan : plans) {
            QJsonObject json = plan.toJson();
            json.insert(QStringLiteral("_id"), json.take(QStringLiteral("id")));
            list.append(json);
        }
        return list;
    }

    // The stored current-route row's waypoint identifiers and name; none without a row.
    std::optional<QJsonObject> routeRow() { return run(m_cache->getCachedCurrentRoute()); }

    std::vector<std::unique_ptr<FlightPlanBloc>> m_blocs;
};

} // namespace qm::test
