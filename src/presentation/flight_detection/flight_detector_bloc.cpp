/*
 * Turns location updates into detected flights and keeps the list of those the pilot has yet to
 * accept or dismiss. Fixes from LocationBloc become events that drive FlightDetectorService; a
 * finished flight is first stored on the device, then pushed to the backend, and the list is
 * loaded again. The list combines backend flights with those the device has not synced, corrected
 * by the status changes in m_statusToSend that are still being sent. Coroutines take guard()
 * before they suspend and check it and isClosed() afterwards, because the bloc can be closed or
 * destroyed meanwhile.
 */
#include "presentation/flight_detection/flight_detector_bloc.h"

#include "core/error/error_message.h"
#include "core/error/error_reporter.h"
#include "core/error/uncaught_errors.h"
#include "core/log/app_logger.h"
#include "data/aviation/airport_local_data_source.h"
#include "data/flight_detection/flight_error_report.h"
#include "data/flight_detection/pending_flight_local_data_source.h"
#include "presentation/location/location_bloc.h"

#include <algorithm>
#include <set>

namespace qm {
namespace {

void logDetectorBloc(const QString& message) { AppLogger::debug(QStringLiteral("FlightDetectorBloc"), message); }

// The sort is stable, so flights with equal creation times keep their order and do not swap places
// between updates.
void sortPendingNewestFirst(std::vector<PendingFlight>& flights)
{
    std::stable_sort(flights.begin(), flights.end(), [](const PendingFlight& a, const PendingFlight& b) { return a.createdAt > b.createdAt; });
}

} // namespace

// The detector, repository and settings are built from m_services, not from the parameter, which
// has been moved from by then. Members are initialised in the order of their declaration, so
// m_services has to stay declared before them.
FlightDetectorBloc::FlightDetectorBloc(FlightDetectorServices services, LocationBloc& location, Clock& clock, QObject* parent)
    : Bloc(FlightDetectorBlocState{}, clock, parent),
      m_services(std::move(services)),
      m_location(&location),
      m_detector(std::make_unique<FlightDetectorService>(*m_services.airports, m_services.dataDirectory, clock, m_services.errors)),
      m_repository(m_services.convex, m_services.cache, m_services.sync),
      m_settings(m_services.preferences)
{
    // persistDetectedFlight() contains no co_await, so it has run to its end when this callback
    // returns: the flight is stored, or the failure reported, before the detector goes on.
    m_detector->setOnFlightDetected([this](const PendingFlight& flight, const std::vector<RecordedPoint>& points) {
        QCoro::Task<void> persisting = persistDetectedFlight(flight, points);
        Q_UNUSED(persisting);
    });
    on<StartDetection>([this](StartDetection) { return onStartDetection(); });
    on<StopDetection>([this](StopDetection) { onStopDetection(); });
    on<SetDetectionMode>([this](SetDetectionMode e) { onSetDetectionMode(e.isManualMode); });
    on<StartManualFlight>([this](StartManualFlight) { onStartManualFlight(); });
    on<EndManualFlight>([this](EndManualFlight) { onEndManualFlight(); });
    on<FlightPositionUpdated>([this](FlightPositionUpdated e) { onPositionUpdated(e); });
    on<FlightDetected>([this](FlightDetected e) { return onFlightDetected(std::move(e)); });
    // Accepting, dismissing and restoring differ only in the status they set; restoring means
    // going back to pending.
    on<AcceptPendingFlight>([this](AcceptPendingFlight e) { return onStatusChange(std::move(e.flightId), PendingFlightStatus::accepted); });
    on<DismissPendingFlight>([this](DismissPendingFlight e) { return onStatusChange(std::move(e.flightId), PendingFlightStatus::dismissed); });
    on<RestorePendingFlight>([this](RestorePendingFlight e) { return onStatusChange(std::move(e.flightId), PendingFlightStatus::pending); });
    on<LoadPendingFlights>([this](LoadPendingFlights) { return loadPending(); });
    on<ConvexPendingFlightsUpdated>([this](ConvexPendingFlightsUpdated e) { showMerged(e.flights); });
}

FlightDetectorBloc::~FlightDetectorBloc()
{
    QObject::disconnect(m_locationConnection);
}

// The sources are cut off before the base class closes, so neither a location change nor a backend
// list can add an event to a closed bloc.
void FlightDetectorBloc::close()
{
    QObject::disconnect(m_locationConnection);
    m_subscription.reset();
    Bloc::close();
}

// For failures that should reach the error reporter as well as the log. Expected ones, such as a
// backend that cannot be reached, are only logged by the callers.
void FlightDetectorBloc::report(std::exception_ptr error, const QString& context)
{
    logDetectorBloc(context + QStringLiteral(": ") + errorMessage(error));
    FlightErrorReport::send(m_services.errors, error, QStringLiteral("FlightDetectorBloc: ") + context);
}

// Converts the location state into the detector's units of knots and feet. Nothing happens unless
// tracking is on and there is a position.
void FlightDetectorBloc::onLocation()
{
    if (!m_location || isClosed()) {
        return;
    }
    const LocationState& s = m_location->state();
    if (s.status != LocationStatus::tracking || !s.position) {
        return;
    }
    DetectorPosition fix;
    fix.position = *s.position;
    fix.speedKnots = s.speed.value_or(0.0) * DetectorPosition::knotsPerMetrePerSecond;
    if (s.altitude) {
        fix.altitudeFt = *s.altitude * DetectorPosition::feetPerMetre;
    }
    fix.timestamp = s.lastUpdate.value_or(clock().now());
    // Kept even without a speed, since starting a flight by hand needs only a position.
    m_lastKnownPosition = fix;
    // A fix without a measured speed has 0 knots filled in above. Passing that on would look like
    // an aircraft standing still, so the detector does not get it.
    if (s.speed) {
        add(FlightPositionUpdated{fix.position.latitude, fix.position.longitude, fix.speedKnots, fix.altitudeFt, fix.timestamp});
    }
}

// Connects to the location, restores the saved mode, subscribes to the backend and recovers a
// flight left over from an earlier run, in that order. A failure in loading the mode or in the
// recovery does not stop detection from starting.
QCoro::Task<void> FlightDetectorBloc::onStartDetection()
{
    auto self = guard();
    // A repeated start would otherwise connect a second time and handle each fix twice.
    QObject::disconnect(m_locationConnection);
    if (m_location) {
        m_locationConnection = QObject::connect(m_location, &BlocBase::stateChanged, this, [this] { onLocation(); });
    }
    try {
        const bool manual = m_settings.loadManualMode();
        m_detector->setManualMode(manual);
        FlightDetectorBlocState next = state();
        next.isDetecting = true;
        next.isManualMode = manual;
        emit(next);
    } catch (const std::exception& e) {
        logDetectorBloc(QStringLiteral("failed to load detection mode: ") + QString::fromUtf8(e.what()));
        // Detection still starts, in the mode the state already has.
        FlightDetectorBlocState next = state();
        next.isDetecting = true;
        emit(next);
    }
    logDetectorBloc(QStringLiteral("detection started"));
    startConvexSubscription();
    try {
        QCoro::Task<std::optional<PendingFlight>> recovering = m_detector->recoverOrphanedFlight();
        co_await std::move(recovering);
    } catch (...) {
        if (self && !isClosed()) {
            report(std::current_exception(), QStringLiteral("orphaned-flight recovery"));
        }
    }
    // The recovery may have outlasted the bloc, so this check comes before members are used again.
    if (!self || isClosed()) {
        co_return;
    }
    // Not awaited: the pushes go on in the background while the list loads, so a slow upload does
    // not delay the screen.
    QCoro::Task<void> syncing = syncUnsyncedFlights();
    Q_UNUSED(syncing);
    QCoro::Task<void> loading = loadPending();
    co_await std::move(loading);
}

// Ends the inputs before resetting the detector, so that no new fix follows the reset. The list of
// pending flights stays in the state.
void FlightDetectorBloc::onStopDetection()
{
    QObject::disconnect(m_locationConnection);
    m_subscription.reset();
    m_detector->reset();
    FlightDetectorBlocState next = state();
    next.isDetecting = false;
    next.flightState = FlightDetectorState::onGround;
    next.currentFlightDepartureTime.reset();
    emit(next);
    logDetectorBloc(QStringLiteral("detection stopped"));
}

// The mode takes effect and is shown before it is saved. If saving fails, it holds for this
// session, and the next start reads the stored one.
void FlightDetectorBloc::onSetDetectionMode(bool manual)
{
    m_detector->setManualMode(manual);
    FlightDetectorBlocState next = state();
    next.isManualMode = manual;
    emit(next);
    if (!m_settings.saveManualMode(manual)) {
        logDetectorBloc(QStringLiteral("failed to persist detection mode: the preferences could not be written"));
    }
}

// Starts from the last known position, because the detector needs a place of departure; without
// one, only an error message is shown.
void FlightDetectorBloc::onStartManualFlight()
{
    if (!m_lastKnownPosition) {
        FlightDetectorBlocState next = state();
        next.errorMessage = QStringLiteral("No GPS position yet — cannot start the flight");
        emit(next);
        return;
    }
    DetectorPosition fix = *m_lastKnownPosition;
    // The time of the tap counts, not that of the fix: a fix from 10:00:05 and a tap at 10:00:20
    // give 10:00:20.
    fix.timestamp = clock().now();
    // Read before the call, which changes it. If a flight was already under way, the shown state
    // and departure time are left as they are.
    const bool wasOnGround = m_detector->state() == FlightDetectorState::onGround;
    m_detector->startManualFlight(fix);
    if (!wasOnGround) {
        return;
    }
    FlightDetectorBlocState next = state();
    next.flightState = m_detector->state();
    next.currentFlightDepartureTime = m_detector->departureTime();
    emit(next);
}

// The last position is optional here, so a flight can be ended even if none is known. The time is
// again that of the tap.
void FlightDetectorBloc::onEndManualFlight()
{
    std::optional<DetectorPosition> fix = m_lastKnownPosition;
    if (fix) {
        fix->timestamp = clock().now();
    }
    m_detector->endManualFlight(fix);
    FlightDetectorBlocState next = state();
    next.flightState = m_detector->state();
    next.currentFlightDepartureTime.reset();
    emit(next);
}

// Compares the detector's state before and after the fix and emits only on a change, so ordinary
// fixes cause no rebuild of the screen. Only inFlight and onGround touch the departure time; other
// states leave it as it was.
void FlightDetectorBloc::onPositionUpdated(const FlightPositionUpdated& e)
{
    const FlightDetectorState before = m_detector->state();
    m_detector->processPosition(DetectorPosition{{e.latitude, e.longitude}, e.speedKnots, e.altitudeFt, e.timestamp});
    const FlightDetectorState after = m_detector->state();
    if (after == before) {
        return;
    }
    FlightDetectorBlocState next = state();
    next.flightState = after;
    if (after == FlightDetectorState::inFlight) {
        next.currentFlightDepartureTime = m_detector->departureTime();
    } else if (after == FlightDetectorState::onGround) {
        next.currentFlightDepartureTime.reset();
    }
    emit(next);
}

// Stores the flight and then its track. Both must succeed before the detector is told; if the
// track fails, the recovery files stay even though the flight itself was inserted.
QCoro::Task<void> FlightDetectorBloc::persistDetectedFlight(PendingFlight flight, std::vector<RecordedPoint> points)
{
    std::optional<QString> track;
    if (!points.empty()) {
        track = TrackJson::encode(points);
    }
    bool stored = false;
    try {
        m_services.store.insertFlight(flight);
        if (track) {
            m_services.store.insertTrack(flight.id, *track);
        }
        stored = true;
    } catch (...) {
        report(std::current_exception(), QStringLiteral("failed to save detected flight ") + flight.id);
    }
    // Only a flight on the device lets its recovery files go; otherwise the next start recovers it.
    if (stored) {
        m_detector->flightStored(flight.id);
    }
    if (!isClosed()) {
        // Sent even when storing failed. The event carries the flight and its track, so
        // pushFlight() can still deliver them to the backend.
        add(FlightDetected{flight.id, flight, track});
    }
    // Without a co_await in the body, this is what makes the function a coroutine.
    co_return;
}

// The push comes before the load, so the backend's list can already include the new flight. Old
// flights are cleaned up last, on the device and then on the backend, and a failure on the device
// is only logged.
QCoro::Task<void> FlightDetectorBloc::onFlightDetected(FlightDetected event)
{
    auto self = guard();
    QCoro::Task<void> pushing = pushFlight(event.flightId, event.flight, event.trackJson);
    co_await std::move(pushing);
    if (!self || isClosed()) {
        co_return;
    }
    QCoro::Task<void> loading = loadPending();
    co_await std::move(loading);
    if (!self || isClosed()) {
        co_return;
    }
    try {
        m_services.store.cleanupOldFlights();
    } catch (const std::exception& e) {
        logDetectorBloc(QStringLiteral("local cleanup failed: ") + QString::fromUtf8(e.what()));
    }
    QCoro::Task<void> cleaning = m_repository.cleanup();
    Q_UNUSED(cleaning);
}

// Sends the device's copy, which also holds a status changed since the detection, and uses the
// event's copy only where the device has none. The flight is marked as synced only after the
// backend confirmed it; after a failure it stays unsynced, and syncUnsyncedFlights() tries again
// at the next start.
QCoro::Task<void> FlightDetectorBloc::pushFlight(QString flightId, std::optional<PendingFlight> fallbackFlight,
                                                 std::optional<QString> fallbackTrack)
{
    auto self = guard();
    std::optional<PendingFlight> flight;
    std::optional<QString> track;
    try {
        flight = m_services.store.getFlightById(flightId);
        // If this read throws, the flight read just before is kept and only the track comes from
        // the fallback.
        track = m_services.store.getTrack(flightId);
    } catch (...) {
        report(std::current_exception(), QStringLiteral("local read before Convex push of ") + flightId);
    }
    if (!flight) {
        flight = fallbackFlight;
    }
    if (!flight) {
        co_return;
    }
    if (!track) {
        track = fallbackTrack;
    }
    try {
        QCoro::Task<Result<QString>> creating = m_repository.createPendingFlight(*flight, track);
        const Result<QString> result = co_await std::move(creating);
        if (!self || isClosed()) {
            co_return;
        }
        if (result.isFailure()) {
            logDetectorBloc(QStringLiteral("Convex push failed: ") + result.failure().message());
            co_return;
        }
        m_services.store.markSynced(flightId);
    } catch (...) {
        if (self && !isClosed()) {
            report(std::current_exception(), QStringLiteral("Convex push of ") + flightId);
        }
    }
}

// Pushes one flight after another. pushFlight() handles its own failures, so one that fails does
// not keep the rest from being tried. No fallbacks are given because these flights come from the
// store itself.
QCoro::Task<void> FlightDetectorBloc::syncUnsyncedFlights()
{
    auto self = guard();
    try {
        const std::vector<PendingFlight> unsynced = m_services.store.getUnsyncedFlights();
        if (unsynced.empty()) {
            co_return;
        }
        logDetectorBloc(QStringLiteral("Syncing %1 un-synced flights").arg(unsynced.size()));
        for (const PendingFlight& flight : unsynced) {
            QCoro::Task<void> pushing = pushFlight(flight.id, std::nullopt, std::nullopt);
            co_await std::move(pushing);
            if (!self || isClosed()) {
                co_return;
            }
        }
    } catch (const std::exception& e) {
        logDetectorBloc(QStringLiteral("Sync error: ") + QString::fromUtf8(e.what()));
    }
}

void FlightDetectorBloc::startConvexSubscription()
{
    // Replaces an earlier subscription, so a second start does not leave two running.
    m_subscription = m_repository.subscribeToPendingFlights();
    QObject::connect(m_subscription.get(), &PendingFlightsSubscription::flightsReceived, this,
                     [this](const std::vector<PendingFlightWithTrack>& flights) { add(ConvexPendingFlightsUpdated{flights}); });
    QObject::connect(m_subscription.get(), &PendingFlightsSubscription::failed, this,
                     [](const QString& error) { logDetectorBloc(QStringLiteral("Convex subscription error: ") + error); });
}

// Shows the backend's flights together with the device's pending ones that the backend does not
// list. With A and B from the backend and B and C unsynced on the device, the result is A, B and
// C: the backend's copy of B wins. If the device cannot be read, the backend's flights are shown
// alone.
void FlightDetectorBloc::showMerged(const std::vector<PendingFlightWithTrack>& backend)
{
    if (isClosed()) {
        return;
    }
    std::set<QString> backendIds;
    std::vector<PendingFlight> merged;
    for (const PendingFlightWithTrack& item : backend) {
        backendIds.insert(item.flight.id);
        merged.push_back(item.flight);
        if (item.trackJson) {
            try {
                // A track already on the device is not overwritten. Each one has its own try
                // block, so a failed write does not lose the remaining flights.
                if (!m_services.store.getTrack(item.flight.id)) {
                    m_services.store.insertTrack(item.flight.id, *item.trackJson);
                }
            } catch (const std::exception& e) {
                logDetectorBloc(QStringLiteral("failed to keep a backend track: ") + QString::fromUtf8(e.what()));
            }
        }
    }
    try {
        for (const PendingFlight& flight : m_services.store.getUnsyncedFlights()) {
            if (flight.status == PendingFlightStatus::pending && !backendIds.count(flight.id)) {
                merged.push_back(flight);
            }
        }
    } catch (const std::exception& e) {
        logDetectorBloc(QStringLiteral("failed to read the device's flights: ") + QString::fromUtf8(e.what()));
    }
    applyUnsentStatuses(merged);
    FlightDetectorBlocState next = state();
    next.pendingFlights = std::move(merged);
    emit(next);
}

// Loads the list from the backend and falls back to the device. An error while reading the
// device's list goes into the state as a message, and the earlier list remains.
QCoro::Task<void> FlightDetectorBloc::loadPending()
{
    auto self = guard();
    QCoro::Task<Result<std::vector<PendingFlightWithTrack>>> loading = m_repository.getPendingFlights();
    const Result<std::vector<PendingFlightWithTrack>> result = co_await std::move(loading);
    if (!self || isClosed()) {
        co_return;
    }
    std::vector<PendingFlightWithTrack> backend;
    // A failed load and a backend without flights both leave this list empty, and the device's own
    // pending flights are shown below.
    if (result.isFailure()) {
        logDetectorBloc(QStringLiteral("Convex load failed: ") + result.failure().message());
    } else {
        backend = result.value();
    }
    try {
        if (!backend.empty()) {
            showMerged(backend);
            co_return;
        }
        FlightDetectorBlocState next = state();
        next.pendingFlights = m_services.store.getPendingFlights();
        applyUnsentStatuses(next.pendingFlights);
        emit(next);
    } catch (const std::exception& e) {
        logDetectorBloc(QStringLiteral("failed to load pending flights: ") + QString::fromUtf8(e.what()));
        FlightDetectorBlocState next = state();
        next.errorMessage = QString::fromUtf8(e.what());
        emit(next);
    }
}

// An entry in m_statusToSend means that a call for this flight is already in the sending loop;
// later calls only replace the value and return. Suppose "accepted" is being sent and the pilot
// restores the flight: the entry becomes pending, the loop sees that it differs from what it sent,
// sends pending as well and then removes the entry.
QCoro::Task<void> FlightDetectorBloc::onStatusChange(QString flightId, PendingFlightStatus status)
{
    auto self = guard();
    // The pilot's latest choice for a flight wins, whatever the network does: it is written and
    // shown at once, and the backend is told one change at a time per flight, the latest last.
    try {
        m_services.store.updateStatus(flightId, status);
    } catch (const std::exception& e) {
        logDetectorBloc(QStringLiteral("failed to store the status of ") + flightId + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    }
    // Has to be read before the next line, which creates the entry in any case.
    const bool alreadySending = m_statusToSend.count(flightId) > 0;
    m_statusToSend[flightId] = status;
    FlightDetectorBlocState shown = state();
    applyUnsentStatuses(shown.pendingFlights);
    emit(shown);
    if (alreadySending) {
        co_return;
    }
    for (;;) {
        // The entry exists on every pass, since it is erased only below, by the call that runs the
        // loop.
        const PendingFlightStatus sending = m_statusToSend.at(flightId);
        QCoro::Task<Result<>> updating = m_repository.updateStatus(flightId, sending);
        const Result<> result = co_await std::move(updating);
        if (!self || isClosed()) {
            co_return;
        }
        if (result.isFailure()) {
            // Indexed by the numeric value of the status, so the order must stay that of
            // PendingFlightStatus: pending, accepted, dismissed.
            static const char* const verbs[] = {"restore", "accept", "dismiss"};
            logDetectorBloc(QStringLiteral("Convex %1 failed: ").arg(QLatin1String(verbs[static_cast<int>(sending)])) +
                            result.failure().message());
        }
        // Compares values, not the number of changes: accept, restore and accept again during one
        // request ends here, because the last choice is what was sent. A failed request is not
        // repeated.
        if (m_statusToSend.at(flightId) == sending) {
            m_statusToSend.erase(flightId);
            break;
        }
    }
    // The entry is gone now, so the freshly loaded list is shown without a correction for this
    // flight.
    QCoro::Task<void> loading = loadPending();
    co_await std::move(loading);
}

// Corrects a list in place: flights being accepted or dismissed are taken out, and flights being
// restored are put back from the device if they are missing. It also sorts the list, even with
// nothing left to send, so callers need not do so.
void FlightDetectorBloc::applyUnsentStatuses(std::vector<PendingFlight>& flights) const
{
    // A list read while a change is on its way may not know it yet.
    for (const auto& [flightId, status] : m_statusToSend) {
        const auto listed = std::find_if(flights.begin(), flights.end(), [&](const PendingFlight& f) { return f.id == flightId; });
        if (status != PendingFlightStatus::pending) {
            if (listed != flights.end()) {
                flights.erase(listed);
            }
            continue;
        }
        if (listed != flights.end()) {
            continue;
        }
        try {
            if (std::optional<PendingFlight> stored = m_services.store.getFlightById(flightId)) {
                // Set explicitly, as the stored copy can still have the old status if
                // updateStatus() failed on the device.
                stored->status = PendingFlightStatus::pending;
                flights.push_back(std::move(*stored));
            }
        } catch (const std::exception& e) {
            logDetectorBloc(QStringLiteral("failed to read the device's flights: ") + QString::fromUtf8(e.what()));
        }
    }
    sortPendingNewestFirst(flights);
}

} // namespace qm
