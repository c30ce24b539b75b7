#pragma once

#include "data/aviation/airport_local_data_source.h"
#include "data/procedures/procedure_local_data_source.h"

#include <QStringList>

#include <stdexcept>

namespace qm::test {

// An airport table of one airport under its local id, with runways and frequencies; every id it
// is asked for is recorded.
class BriefingFakeAirports : public AirportLocalDataSource {
public:
    QStringList asked;
    QString knownId = QStringLiteral("ABC");
    std::optional<AirportModel> airport;
    QList<RunwayModel> runways;
    QList<FrequencyModel> frequencies;
    bool failLocal = false;

    QCoro::Task<std::optional<AirportModel>> getAirportById(QString id) override
    {
        asked << QStringLiteral("airport:") + id;
        co_return id == knownId ? airport : std::nullopt;
    }
    QCoro::Task<std::optional<AirportModel>> getAirportByIcao(QString) override { co_return std::nullopt; }
    QCoro::Task<QList<AirportModel>> searchAirports(QString) override { co_return {}; }
    QCoro::Task<QList<AirportModel>> getAirportsNearby(LatLng, double, std::optional<int>) override { co_return {}; }
    QCoro::Task<QList<AirportModel>> getIcaoAirportsInBounds(LatLngBounds) override { co_return {}; }
    QCoro::Task<QHash<QString, LatLng>> getAirportLocations(QSet<QString>) override { co_return {}; }
    QCoro::Task<QList<FrequencyModel>> getFrequenciesForAirport(QString id) override
    {
        asked << QStringLiteral("frequencies:") + id;
        if (failLocal && id == knownId) {
            throw std::runtime_error("database is locked");
        }
        co_return (id == knownId || failLocal) ? frequencies : QList<FrequencyModel>{};
    }
    QCoro::Task<QList<RunwayModel>> getRunwaysForAirport(QString id) override
    {
        asked << QStringLiteral("runways:") + id;
        co_return id == knownId ? runways : QList<RunwayModel>{};
    }
    QCoro::Task<QList<NearbyAtcFrequency>> getAtcFrequenciesNearby(LatLng, double) override { co_return {}; }
    QCoro::Task<QList<NearbyAtcFrequency>> getCenterFrequenciesNearby(LatLng) override { co_return {}; }
    QCoro::Task<int> getAirportCount() override { co_return 1; }
};

class BriefingFakeProcedures : public ProcedureLocalDataSource {
public:
    QStringList asked;
    std::vector<ProcedureWaypoint> legs;

    QCoro::Task<std::vector<Procedure>> getProceduresForAirport(QString, ProcedureType) override { co_return {}; }
    QCoro::Task<bool> hasProcedureData() override { co_return true; }
    QCoro::Task<ProcedureAssembly> assembleApproach(QString airportId, QString procedureId, std::optional<QString>, bool includeMissed,
                                                    bool) override
    {
        asked << airportId + QLatin1Char(':') + procedureId + (includeMissed ? QStringLiteral(":missed") : QString());
        ProcedureAssembly assembly;
        assembly.procedureFound = !legs.empty();
        assembly.waypoints = legs;
        co_return assembly;
    }
    QCoro::Task<ProcedureAssembly> assembleSidStar(QString, QString, ProcedureType, std::optional<QString>, std::optional<QString>) override
    {
        co_return {};
    }
    QCoro::Task<ProcedureAssembly> assembleRunwayTransition(QString, QString, ProcedureType, QString) override { co_return {}; }
};

// San Francisco's runway 10L/28R as the briefings show it: 10,602 by 200 ft, ILS/DME to 28R,
// right traffic.
inline RunwayModel sfoRunway28R()
{
    Runway runway;
    runway.length = 10602;
    runway.width = 200;
    runway.surface = QStringLiteral("ASPH-G");
    runway.baseEndId = QStringLiteral("10L");
    runway.recipEndId = QStringLiteral("28R");
    runway.recipHeading = 297;
    runway.recipElevation = 10.4;
    runway.recipIlsType = QStringLiteral("ILS/DME");
    runway.recipRightTraffic = true;
    return RunwayModel(runway);
}

// The ILS 28R with one leg (CEPIN), at the airport the fake airports know.
inline Procedure briefedIls28R(BriefingFakeProcedures& procedures, const BriefingFakeAirports& airports)
{
    ProcedureWaypoint leg;
    leg.fixId = QStringLiteral("CEPIN");
    leg.waypointDesc = QStringLiteral("E  B");
    leg.location = LatLng{37.5, -122.0};
    procedures.legs = {leg};
    Procedure procedure;
    procedure.airportId = QStringLiteral("K") + airports.knownId;
    procedure.procedureId = QStringLiteral("I28R");
    procedure.type = ProcedureType::approach;
    return procedure;
}

} // namespace qm::test
