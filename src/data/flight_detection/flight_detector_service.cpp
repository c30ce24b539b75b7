/*
 * Turns a stream of position fixes into finished flights. Speed and dwell time move the state from
 * ground through possible takeoff, flight and possible landing back to ground, while manual calls
 * start and end a flight directly. Track points go both to memory and to a recovery store on disk.
 * At the end the flight's data moves into a coroutine that looks up the landing airport and hands
 * the result to the handler. The recovery files stay until flightStored confirms the flight, and
 * recoverOrphanedFlight rebuilds one from files left behind.
 */
#include "data/flight_detection/flight_detector_service.h"

#include "core/error/uncaught_errors.h"
#include "core/log/app_logger.h"
#include "core/utils/clock.h"
#include "data/aviation/airport_local_data_source.h"
#include "data/flight_detection/flight_error_report.h"

#include <QPointer>
#include <QUuid>

#include <cmath>

namespace qm {
namespace {

void logDetector(const QString& message) { AppLogger::debug(QStringLiteral("FlightDetector"), message); }

QString newFlightId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The order is latitude, longitude, altitude in feet, then milliseconds since the epoch;
// endManualFlight and recoverOrphanedFlight read these by index. A missing or non-finite altitude
// is recorded as 0.
RecordedPoint detectorPoint(const LatLng& position, const std::optional<double>& altitudeFt, const QDateTime& time)
{
    const double altitude = altitudeFt && std::isfinite(*altitudeFt) ? *altitudeFt : 0.0;
    return {position.latitude, position.longitude, altitude, static_cast<double>(time.toMSecsSinceEpoch())};
}

QString detectorSourceText(PendingFlightSource source) { return enumName(source); }

// An absent value and an empty string count the same. One usable value of the two is enough to
// prevent the coordinate label.
bool detectorBothEmpty(const std::optional<QString>& id, const std::optional<QString>& name)
{
    return (!id || id->isEmpty()) && (!name || name->isEmpty());
}

} // namespace

FlightDetectorService::FlightDetectorService(AirportLocalDataSource& airports, QString dataDirectory, Clock& clock, ErrorReporter& errors,
                                             QObject* parent)
    : QObject(parent), m_airports(airports), m_clock(clock), m_errors(errors), m_store(std::move(dataDirectory))
{
}

FlightDetectorService::~FlightDetectorService() = default;

// Stands in for an airport name when none was found: latitude 40.639 and longitude -73.779 give
// "40.64°N 73.78°W". Zero counts as north and east.
QString FlightDetectorService::coordinateLabel(const LatLng& p)
{
    return QStringLiteral("%1°%2 %3°%4")
        .arg(std::fabs(p.latitude), 0, 'f', 2)
        .arg(p.latitude >= 0 ? QLatin1Char('N') : QLatin1Char('S'))
        .arg(std::fabs(p.longitude), 0, 'f', 2)
        .arg(p.longitude >= 0 ? QLatin1Char('E') : QLatin1Char('W'));
}

void FlightDetectorService::processPosition(const DetectorPosition& fix)
{
    // A receiver that keeps handing over its last fix (parked, or re-sent with an older time) is
    // not moving: such a fix must not restart a dwell or flip a possible landing back into the
    // air. A clock that jumped far back is taken as the new time rather than stalling detection.
    const qint64 fixMs = fix.timestamp.toMSecsSinceEpoch();
    if (m_lastFixMs && fixMs <= *m_lastFixMs && *m_lastFixMs - fixMs < kClockJumpMs) {
        return;
    }
    m_lastFixMs = fixMs;
    // In manual mode speed changes no state, so only the manual calls begin or end a flight; a
    // flight under way still collects its track.
    if (m_manualMode) {
        if (m_state == FlightDetectorState::inFlight || m_state == FlightDetectorState::possibleLanding) {
            sampleStep(fix);
        }
        return;
    }
    // NaN passes neither comparison, like a speed between the thresholds.
    const bool fast = fix.speedKnots > kTakeoffSpeedKt;
    // A speed between the two thresholds is neither fast nor slow. It leaves a pending takeoff or
    // landing running, so a brief dip or surge does not restart the dwell.
    const bool slow = fix.speedKnots < kSlowSpeedKt;
    switch (m_state) {
    case FlightDetectorState::onGround:
        if (fast) {
            m_state = FlightDetectorState::possibleTakeoff;
            // The first fast fix gives the departure its time and place; the dwell that follows
            // only confirms it.
            m_pendingSince = fix.timestamp;
            m_departurePosition = fix.position;
            logDetector(QStringLiteral("onGround → possibleTakeoff (speed: %1kt)").arg(std::lround(fix.speedKnots)));
        }
        break;
    case FlightDetectorState::possibleTakeoff:
        if (slow) {
            m_state = FlightDetectorState::onGround;
            m_pendingSince.reset();
            m_departurePosition.reset();
            logDetector(QStringLiteral("possibleTakeoff → onGround (speed dropped)"));
        } else if (m_pendingSince && m_pendingSince->msecsTo(fix.timestamp) >= kTakeoffDwellMs) {
            // The dwell is measured between fix times, with no timer, so a takeoff is confirmed
            // only when a later fix arrives. That fix need not be fast, just not slow.
            takeOff(fix);
        }
        break;
    case FlightDetectorState::inFlight:
        // The state step runs first, but the fix is sampled whether or not it begins a possible
        // landing.
        inFlightStep(fix);
        sampleStep(fix);
        break;
    case FlightDetectorState::possibleLanding:
        possibleLandingStep(fix);
        // A flight that just ended samples nothing more.
        if (m_state != FlightDetectorState::onGround) {
            sampleStep(fix);
        }
        break;
    }
}

// Needs m_pendingSince to be set, which the caller has checked. The departure is dated back to the
// first fast fix, not to this one.
void FlightDetectorService::takeOff(const DetectorPosition& fix)
{
    const qint64 sustainedMs = m_pendingSince->msecsTo(fix.timestamp);
    m_state = FlightDetectorState::inFlight;
    // Copied before the reset on the next line, which would otherwise lose the departure time.
    m_departureTime = m_pendingSince;
    m_pendingSince.reset();
    m_trackPoints.clear();
    // With no last sample time, the next fix is sampled at once, whatever the spacing. The
    // departure point below does not go through sampleStep and so does not start the interval.
    m_lastSampleMs.reset();
    m_flightId = newFlightId();
    const LatLng departure = m_departurePosition.value_or(fix.position);
    // The position and time are those of the first fast fix, but the altitude comes from the fix
    // that confirmed the takeoff.
    RecordedPoint first = detectorPoint(departure, fix.altitudeFt, *m_departureTime);
    m_store.begin(m_flightId, *m_departureTime, detectorSourceText(PendingFlightSource::gpsAutoDetect), departure.latitude,
                  departure.longitude);
    appendPoint(std::move(first));
    // A QCoro task starts running at once and goes on after the local object is gone, so
    // m_flightId must be set by now. The airport arrives later, and detection does not wait for
    // it.
    QCoro::Task<void> lookup = lookupDeparture(m_flightId, departure);
    Q_UNUSED(lookup);
    logDetector(QStringLiteral("possibleTakeoff → inFlight (sustained %1s)").arg(sustainedMs / 1000));
}

void FlightDetectorService::inFlightStep(const DetectorPosition& fix)
{
    if (fix.speedKnots < kSlowSpeedKt) {
        m_state = FlightDetectorState::possibleLanding;
        // This becomes the landing time if the landing is confirmed, so the dwell is not counted
        // as flight time.
        m_pendingSince = fix.timestamp;
        logDetector(QStringLiteral("inFlight → possibleLanding (speed: %1kt)").arg(std::lround(fix.speedKnots)));
    }
}

void FlightDetectorService::possibleLandingStep(const DetectorPosition& fix)
{
    // Only a speed above the takeoff threshold cancels a possible landing. A taxi speed between
    // the thresholds lets the dwell run on.
    if (fix.speedKnots > kTakeoffSpeedKt) {
        m_state = FlightDetectorState::inFlight;
        m_pendingSince.reset();
        logDetector(QStringLiteral("possibleLanding → inFlight (speed resumed)"));
    } else if (m_pendingSince && m_pendingSince->msecsTo(fix.timestamp) >= kLandingDwellMs) {
        // The landing is timed at the first slow fix but placed at the current one. This has to
        // come before clearFlight, which wipes the departure data that finishFlight reads.
        finishFlight(*m_pendingSince, fix.position, PendingFlightSource::gpsAutoDetect);
        clearFlight();
        logDetector(QStringLiteral("possibleLanding → onGround (flight complete)"));
    }
}

void FlightDetectorService::sampleStep(const DetectorPosition& fix)
{
    const qint64 ms = fix.timestamp.toMSecsSinceEpoch();
    // The spacing is counted from the last point kept, not from the last fix, so frequent fixes
    // cannot keep putting off the next sample.
    if (!m_lastSampleMs || ms - *m_lastSampleMs >= kSampleSpacingMs) {
        m_lastSampleMs = ms;
        appendPoint(detectorPoint(fix.position, fix.altitudeFt, fix.timestamp));
    }
}

// Each point is kept twice: on disk for recovery after a crash, and in memory for the handler. The
// store comes first because the point is then moved away.
void FlightDetectorService::appendPoint(RecordedPoint point)
{
    m_store.appendTrackPoint(point);
    m_trackPoints.push_back(std::move(point));
}

// Leaves the flight id, the track and the sample time alone; finishFlight or reset deals with
// those.
void FlightDetectorService::clearFlight()
{
    m_state = FlightDetectorState::onGround;
    m_pendingSince.reset();
    m_departureTime.reset();
    m_departurePosition.reset();
    m_departureAirportId.reset();
    m_departureAirportName.reset();
}

// Starts at once from this fix, with no dwell. The call is ignored in any state but onGround, so
// it cannot replace a flight under way or a pending takeoff.
void FlightDetectorService::startManualFlight(const DetectorPosition& fix)
{
    if (m_state != FlightDetectorState::onGround) {
        return;
    }
    m_state = FlightDetectorState::inFlight;
    m_departureTime = fix.timestamp;
    m_departurePosition = fix.position;
    m_trackPoints.clear();
    m_lastSampleMs.reset();
    m_flightId = newFlightId();
    m_store.begin(m_flightId, fix.timestamp, detectorSourceText(PendingFlightSource::manual), fix.position.latitude, fix.position.longitude);
    appendPoint(detectorPoint(fix.position, fix.altitudeFt, fix.timestamp));
    QCoro::Task<void> lookup = lookupDeparture(m_flightId, fix.position);
    Q_UNUSED(lookup);
    logDetector(QStringLiteral("manual flight started"));
}

void FlightDetectorService::endManualFlight(const std::optional<DetectorPosition>& fix)
{
    // A possible takeoff has no departure time yet, so there is no flight to deliver and the
    // detector just returns to the ground.
    if (m_state == FlightDetectorState::onGround || !m_departureTime) {
        m_state = FlightDetectorState::onGround;
        m_pendingSince.reset();
        m_departurePosition.reset();
        clearOwnRecoveryFiles();
        return;
    }
    // The landing place is the given fix, else the last recorded point, else the departure
    // position.
    LatLng landing;
    if (fix) {
        landing = fix->position;
    } else if (!m_trackPoints.empty()) {
        landing = {m_trackPoints.back()[0], m_trackPoints.back()[1]};
    } else {
        landing = m_departurePosition.value_or(LatLng{});
    }
    // Without a fix the flight ends now by the clock, even if the last recorded point is older.
    const QDateTime landingTime = fix ? fix->timestamp : m_clock.now();
    // The source is manual here even if the takeoff was detected automatically.
    finishFlight(landingTime, landing, PendingFlightSource::manual);
    clearFlight();
    logDetector(QStringLiteral("manual flight ended"));
}

void FlightDetectorService::reset()
{
    clearFlight();
    m_lastSampleMs.reset();
    m_trackPoints.clear();
    // Forgetting the last fix time lets the next fix through the stale-fix check, whatever its
    // timestamp.
    m_lastFixMs.reset();
    clearOwnRecoveryFiles();
    // Comes last because clearOwnRecoveryFiles needs the id to know which files to remove. Flights
    // already passed to completeFlight carry their own data and are not affected.
    m_flightId.clear();
}

void FlightDetectorService::clearOwnRecoveryFiles()
{
    // Only the flight under way owns the files: a finished flight still waiting for the store, or
    // one left by an earlier run and not yet recovered, keeps its files.
    if (!m_flightId.isEmpty()) {
        m_store.clearIfFlight(m_flightId);
    }
}

// Needs m_departureTime to be set. Callers run clearFlight right after this to put the state back
// on the ground.
void FlightDetectorService::finishFlight(const QDateTime& landingTime, const LatLng& landingPosition, PendingFlightSource source)
{
    // Everything of this flight is taken before any wait: the state reset that follows cannot
    // touch it.
    FinishedFlight flight;
    flight.id = m_flightId.isEmpty() ? newFlightId() : m_flightId;
    flight.departureTime = *m_departureTime;
    flight.landingTime = landingTime;
    flight.departurePosition = m_departurePosition;
    flight.departureAirportId = m_departureAirportId;
    flight.departureAirportName = m_departureAirportName;
    flight.landingPosition = landingPosition;
    flight.source = source;
    flight.points = std::move(m_trackPoints);
    // A moved-from vector has no specified content, so it is set to empty explicitly.
    m_trackPoints = {};
    m_lastSampleMs.reset();
    // With the id gone, a departure lookup still running no longer matches and drops its result.
    // That flight then gets a coordinate label for its departure.
    m_flightId.clear();
    QCoro::Task<void> completing = completeFlight(std::move(flight));
    Q_UNUSED(completing);
}

// Asks for at most one airport within kAirportRadiusNm and answers with nothing when there is
// none. Exceptions from the query pass through to the caller, and each caller catches them itself.
QCoro::Task<std::optional<FlightDetectorService::Airport>> FlightDetectorService::nearestAirport(LatLng position)
{
    QCoro::Task<QList<AirportModel>> query = m_airports.getAirportsNearby(position, kAirportRadiusNm, 1);
    const QList<AirportModel> airports = co_await std::move(query);
    if (airports.isEmpty()) {
        co_return std::nullopt;
    }
    co_return Airport{airports.constFirst().id, airports.constFirst().name};
}

// The arguments are taken by value because the coroutine outlives the call that started it, and
// references could dangle after the first wait.
QCoro::Task<void> FlightDetectorService::lookupDeparture(QString flightId, LatLng position)
{
    // QPointer turns null if the service is destroyed during the wait, so it is tested before
    // members are used again.
    QPointer<FlightDetectorService> self(this);
    try {
        QCoro::Task<std::optional<Airport>> lookup = nearestAirport(position);
        const std::optional<Airport> airport = co_await std::move(lookup);
        // Only for the flight it was started for.
        if (!self || !airport || m_flightId != flightId) {
            co_return;
        }
        m_departureAirportId = airport->id;
        m_departureAirportName = airport->name;
        // Also written to the recovery store, so a flight recovered after a crash can still name
        // its departure airport.
        m_store.setDepartureAirport(airport->id, airport->name);
        logDetector(QStringLiteral("nearest airport: ") + airport->id + QStringLiteral(" (") + airport->name + QStringLiteral(")"));
    } catch (const std::exception& e) {
        logDetector(QStringLiteral("airport lookup failed: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> FlightDetectorService::completeFlight(FinishedFlight f)
{
    QPointer<FlightDetectorService> self(this);
    std::optional<QString> destinationId;
    std::optional<QString> destinationName;
    try {
        QCoro::Task<std::optional<Airport>> lookup = nearestAirport(f.landingPosition);
        const std::optional<Airport> airport = co_await std::move(lookup);
        if (airport) {
            destinationId = airport->id;
            destinationName = airport->name;
        }
    } catch (const std::exception& e) {
        if (self) {
            logDetector(QStringLiteral("destination airport lookup failed: ") + QString::fromUtf8(e.what()));
        }
    }
    if (!self) {
        // Nothing is delivered once the service is gone, but the recovery files are left in place
        // for a later recovery.
        co_return;
    }
    if (detectorBothEmpty(f.departureAirportId, f.departureAirportName) && f.departurePosition) {
        f.departureAirportName = coordinateLabel(*f.departurePosition);
    }
    if (detectorBothEmpty(destinationId, destinationName)) {
        destinationName = coordinateLabel(f.landingPosition);
    }
    PendingFlight flight;
    flight.id = f.id;
    // Local times, like createdAt: the pilot's dates are local dates.
    flight.departureTime = f.departureTime.toLocalTime();
    flight.landingTime = f.landingTime.toLocalTime();
    flight.departureAirportId = f.departureAirportId;
    flight.departureAirportName = f.departureAirportName;
    flight.destinationAirportId = destinationId;
    flight.destinationAirportName = destinationName;
    // Local time changes only how an instant is shown, so the original values give the same
    // length: 14:05 to 15:35 is 5,400,000 ms.
    flight.totalFlightTimeMs = f.departureTime.msecsTo(f.landingTime);
    flight.source = f.source;
    flight.status = PendingFlightStatus::pending;
    flight.createdAt = m_clock.now().toLocalTime();
    logDetector(QStringLiteral("flight detected %1 (%2) — %3 track points")
                    .arg(flight.routeString(), flight.flightTimeFormatted())
                    .arg(f.points.size()));
    deliver(flight, f.points, f.id, QStringLiteral("FlightDetector: onFlightDetected handler threw"));
}

// Hands the flight to the handler and keeps its recovery files until flightStored is called with
// the flight's id. Both finished and recovered flights come through here.
void FlightDetectorService::deliver(const PendingFlight& flight, const std::vector<RecordedPoint>& points,
                                    std::optional<QString> sessionFlightId, const QString& handlerContext)
{
    if (!m_onFlightDetected) {
        // Nobody stores it: nothing is kept for recovery either.
        m_store.clearIfFlight(sessionFlightId);
        return;
    }
    // Registered before the handler runs, since a handler may call flightStored straight away and
    // the entry must be there to be found. The session id is kept separately because a recovered
    // session may have none, while the flight gets a fresh one.
    m_awaitingStore[flight.id] = sessionFlightId;
    try {
        m_onFlightDetected(flight, points);
    } catch (...) {
        // The files stay: the next start recovers the flight.
        logDetector(handlerContext.mid(QStringLiteral("FlightDetector: ").size()) + QStringLiteral(": ") +
                    UncaughtErrors::describe(std::current_exception()));
        FlightErrorReport::send(m_errors, std::current_exception(), handlerContext);
    }
}

// An unknown id, or a second call for the same flight, does nothing.
void FlightDetectorService::flightStored(const QString& flightId)
{
    const auto it = m_awaitingStore.find(flightId);
    if (it == m_awaitingStore.end()) {
        return;
    }
    // Copied out first, because erasing the entry invalidates the iterator.
    const std::optional<QString> sessionId = it->second;
    m_awaitingStore.erase(it);
    m_store.clearIfFlight(sessionId);
}

// Rebuilds a flight from the session left on disk. Sessions with too few points or too short a
// span are discarded along with their files, and the rest are completed much like a normal
// landing.
QCoro::Task<std::optional<PendingFlight>> FlightDetectorService::recoverOrphanedFlight()
{
    QPointer<FlightDetectorService> self(this);
    std::optional<RecoveredInFlightSession> session = m_store.read();
    if (!session) {
        co_return std::nullopt;
    }
    if (static_cast<int>(session->trackPoints.size()) < kMinRecoveredPoints) {
        m_store.clearIfFlight(session->flightId);
        logDetector(QStringLiteral("orphaned session too sparse — discarded"));
        co_return std::nullopt;
    }
    const RecordedPoint& last = session->trackPoints.back();
    // No landing was recorded, so the last track point supplies both the time, at index 3, and the
    // place.
    const QDateTime landingTime = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(last[3])).toLocalTime();
    if (session->departureTime.msecsTo(landingTime) < kMinRecoveredMs) {
        m_store.clearIfFlight(session->flightId);
        logDetector(QStringLiteral("orphaned session too short — discarded"));
        co_return std::nullopt;
    }
    const LatLng landing{last[0], last[1]};
    std::optional<QString> destinationId;
    std::optional<QString> destinationName;
    try {
        QCoro::Task<std::optional<Airport>> lookup = nearestAirport(landing);
        const std::optional<Airport> airport = co_await std::move(lookup);
        if (airport) {
            destinationId = airport->id;
            destinationName = airport->name;
        }
    } catch (const std::exception& e) {
        logDetector(QStringLiteral("recovery airport lookup failed: ") + QString::fromUtf8(e.what()));
    }
    if (!self) {
        co_return std::nullopt;
    }
    if (detectorBothEmpty(destinationId, destinationName)) {
        destinationName = coordinateLabel(landing);
    }
    PendingFlight flight;
    // A flight recovered twice keeps its id, so the store holds it once.
    flight.id = session->flightId.value_or(newFlightId());
    flight.departureTime = session->departureTime;
    flight.landingTime = landingTime;
    flight.departureAirportId = session->departureAirportId;
    flight.departureAirportName = session->departureAirportName;
    // The departure airport is missing if its lookup had not finished or found nothing before the
    // session broke off; the stored coordinates take its place.
    if (detectorBothEmpty(flight.departureAirportId, flight.departureAirportName)) {
        flight.departureAirportName = coordinateLabel({session->departureLat, session->departureLng});
    }
    flight.destinationAirportId = destinationId;
    flight.destinationAirportName = destinationName;
    flight.totalFlightTimeMs = session->departureTime.msecsTo(landingTime);
    flight.flightPlanId = session->flightPlanId;
    flight.aircraftId = session->aircraftId;
    flight.source = PendingFlight::sourceFromName(session->source);
    flight.status = PendingFlightStatus::pending;
    flight.createdAt = m_clock.now().toLocalTime();
    logDetector(QStringLiteral("RECOVERED orphaned flight %1 (%2) — %3 track points")
                    .arg(flight.routeString(), flight.flightTimeFormatted())
                    .arg(session->trackPoints.size()));
    // The handler receives the flight here, and the return value is the same flight. It is
    // returned even when no handler is set or the handler threw, so a result does not prove that
    // it was stored.
    deliver(flight, session->trackPoints, session->flightId, QStringLiteral("FlightDetector: recovery handler threw"));
    co_return flight;
}

} // namespace qm
