/*
 * Assembles the briefing of one procedure from two local data sources: airport, runways,
 * frequencies and legs are awaited one after another, then shaped without further waits. The first
 * three go through helpers that turn exceptions into an empty result, so the briefing is still
 * built without them; without legs the task throws. Airport data is asked for under the shortened
 * id first and the full id second, the legs under the full id alone.
 */
#include "data/procedures/approach_briefing_service.h"

#include "core/log/app_logger.h"
#include "data/aviation/airport_local_data_source.h"
#include "data/procedures/procedure_local_data_source.h"
#include "domain/aviation/approach_type_decoder.h"

#include <algorithm>

namespace qm {
namespace {

const QString kBriefingServiceLog = QStringLiteral("ApproachBriefingService");

// Moves on to the full id both when the local one is unknown and when its lookup throws; an id
// that was not shortened is then asked for twice.
QCoro::Task<std::optional<AirportModel>> briefingAirport(AirportLocalDataSource* airports, QString local, QString full)
{
    for (const QString& id : {local, full}) {
        try {
            auto lookup = airports->getAirportById(id);
            std::optional<AirportModel> airport = co_await std::move(lookup);
            if (airport) {
                co_return airport;
            }
        } catch (const std::exception& error) {
            AppLogger::debug(kBriefingServiceLog, QStringLiteral("airport lookup failed: ") + QString::fromUtf8(error.what()));
        }
    }
    co_return std::nullopt;
}

// Here only an exception leads to the full id: an empty list from the first lookup counts as the
// answer and is returned.
QCoro::Task<QList<RunwayModel>> briefingRunways(AirportLocalDataSource* airports, QString local, QString full)
{
    try {
        auto first = airports->getRunwaysForAirport(local);
        QList<RunwayModel> runways = co_await std::move(first);
        co_return runways;
    } catch (const std::exception&) {
    }
    try {
        auto second = airports->getRunwaysForAirport(full);
        QList<RunwayModel> runways = co_await std::move(second);
        co_return runways;
    } catch (const std::exception& error) {
        AppLogger::debug(kBriefingServiceLog, QStringLiteral("runway lookup failed: ") + QString::fromUtf8(error.what()));
    }
    co_return QList<RunwayModel>{};
}

QCoro::Task<QList<FrequencyModel>> briefingFrequencies(AirportLocalDataSource* airports, QString local, QString full)
{
    try {
        auto first = airports->getFrequenciesForAirport(local);
        QList<FrequencyModel> frequencies = co_await std::move(first);
        co_return frequencies;
    } catch (const std::exception&) {
    }
    try {
        auto second = airports->getFrequenciesForAirport(full);
        QList<FrequencyModel> frequencies = co_await std::move(second);
        co_return frequencies;
    } catch (const std::exception& error) {
        AppLogger::debug(kBriefingServiceLog, QStringLiteral("frequency lookup failed: ") + QString::fromUtf8(error.what()));
    }
    co_return QList<FrequencyModel>{};
}

std::optional<RunwayBriefingInfo> briefingRunwayEnd(const QList<RunwayModel>& runways, const QString& designator)
{
    // Each runway is tried with the designator as given before any looser matching, so such a
    // match on a later runway wins over a prefix match on an earlier one.
    for (const RunwayModel& runway : runways) {
        if (auto info = RunwayBriefingInfo::fromRunway(runway, designator)) {
            return info;
        }
    }
    // A designator without its side ("28" for 28L and 28R): the longest runway whose end begins
    // with it, the base end tried first.
    const QString prefix = designator.toUpper().trimmed();
    // For "28", a runway with ends "10L" and "28R" fails on its base end, matches on the other and
    // is described from "28R". Among several matches the first in list order is returned, so the
    // order in which the runways arrive decides.
    for (const RunwayModel& runway : runways) {
        const QString base = runway.baseEndId.value_or(QString()).toUpper().trimmed();
        const QString recip = runway.recipEndId.value_or(QString()).toUpper().trimmed();
        std::optional<RunwayBriefingInfo> info;
        if (runway.baseEndId && base.startsWith(prefix)) {
            info = RunwayBriefingInfo::fromRunway(runway, base);
        } else if (runway.recipEndId && recip.startsWith(prefix)) {
            info = RunwayBriefingInfo::fromRunway(runway, recip);
        }
        if (info) {
            return info;
        }
    }
    return std::nullopt;
}

} // namespace

QString ApproachBriefingService::localAirportId(const QString& airportId)
{
    // KSFO becomes SFO, while PHNL, SFO and a lower-case ksfo stay as they are.
    if (airportId.size() == 4 && airportId.startsWith(QLatin1Char('K'))) {
        return airportId.mid(1);
    }
    return airportId;
}

// A type without a rank is kept out of the briefing. Only the order of the numbers counts, so the
// gap before center has no effect.
std::optional<int> ApproachBriefingService::briefingRank(FrequencyType type)
{
    switch (type) {
    case FrequencyType::atis: return 0;
    case FrequencyType::awos: return 1;
    case FrequencyType::asos: return 2;
    case FrequencyType::clearance: return 3;
    case FrequencyType::ground: return 4;
    case FrequencyType::tower: return 5;
    case FrequencyType::approach: return 6;
    case FrequencyType::departure: return 7;
    case FrequencyType::ctaf: return 8;
    case FrequencyType::unicom: return 9;
    case FrequencyType::center: return 11;
    default: return std::nullopt;
    }
}

QCoro::Task<ApproachBriefing> ApproachBriefingService::buildBriefing(Procedure procedure)
{
    const QString full = procedure.airportId;
    const QString local = localAirportId(full);

    auto airportTask = briefingAirport(m_airports, local, full);
    std::optional<AirportModel> airport = co_await std::move(airportTask);
    auto runwaysTask = briefingRunways(m_airports, local, full);
    QList<RunwayModel> runways = co_await std::move(runwaysTask);
    auto frequenciesTask = briefingFrequencies(m_airports, local, full);
    QList<FrequencyModel> frequencies = co_await std::move(frequenciesTask);
    // No helper wraps this call, so an exception from it goes to the caller. It reads m_procedures
    // after three waits, so the service has to outlive them.
    auto legsTask = m_procedures->getCompleteApproachWaypoints(full, procedure.procedureId, procedure.transitionId, true);
    std::vector<ProcedureWaypoint> waypoints = co_await std::move(legsTask);

    if (waypoints.empty()) {
        throw ApproachBriefingException(QStringLiteral("No waypoints found for ") + procedure.procedureId + QStringLiteral(" at ") + full);
    }

    ApproachBriefing briefing;
    briefing.airportId = full;
    briefing.procedureId = procedure.procedureId;
    briefing.displayName = ApproachTypeDecoder::decode(procedure.procedureId);
    briefing.approachType = ApproachTypeDecoder::typeOnly(procedure.procedureId);
    briefing.transitionId = procedure.transitionId;

    if (const std::optional<QString> designator = ApproachTypeDecoder::runwayFromProcedureId(procedure.procedureId)) {
        briefing.runway = briefingRunwayEnd(runways, *designator);
    }

    std::vector<Frequency> kept;
    for (const FrequencyModel& frequency : frequencies) {
        if (briefingRank(frequency.type)) {
            kept.push_back(frequency);
        }
    }
    // Every kept entry has a rank, so the dereferences hold. Tower, ground, atis (5, 4, 0) come
    // out as atis, ground, tower, and entries of one type keep their source order.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Frequency& a, const Frequency& b) { return *briefingRank(a.type) < *briefingRank(b.type); });
    briefing.frequencies = std::move(kept);

    bool missedStarted = false;
    // The leg with the map role closes the approach and still belongs to it: A, B, map, C gives
    // the approach legs A, B, map and the missed leg C. Without such a leg everything stays in the
    // approach.
    for (const ProcedureWaypoint& waypoint : waypoints) {
        BriefingLeg leg = BriefingLeg::fromWaypoint(waypoint);
        if (leg.role == WaypointRole::map) {
            briefing.approachLegs.push_back(std::move(leg));
            missedStarted = true;
        } else if (missedStarted) {
            leg.isMissed = true;
            briefing.missedLegs.push_back(std::move(leg));
        } else {
            briefing.approachLegs.push_back(std::move(leg));
        }
    }

    // An airport that was not found leaves both fields as ApproachBriefing initialises them.
    if (airport) {
        briefing.airportElevationFt = airport->elevation;
        briefing.hasControlTower = airport->hasControlTower;
    }
    co_return briefing;
}

} // namespace qm
