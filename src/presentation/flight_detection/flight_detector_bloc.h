#pragma once

#include "core/bloc/bloc.h"
#include "data/flight_detection/flight_detection_settings_service.h"
#include "data/flight_detection/flight_detector_service.h"
#include "data/flight_detection/pending_flight_repository.h"
#include "domain/flight_detection/detector_position.h"
#include "presentation/flight_detection/flight_detector_bloc_state.h"
#include "presentation/flight_detection/flight_detector_event.h"

#include <QMetaObject>
#include <QPointer>

#include <map>
#include <memory>
#include <optional>

namespace qm {

class AirportLocalDataSource;
class ConvexClientProvider;
class ErrorReporter;
class LocationBloc;
class PendingFlightLocalDataSource;
class PreferencesStore;
class SyncService;
class UserDataCache;

// What the flight detection holder is built on. The airport source is the detector's own; the
// store is the process's one copy of "pending_flights.db"; recovery files go in dataDirectory.
struct FlightDetectorServices {
    std::shared_ptr<AirportLocalDataSource> airports;
    PendingFlightLocalDataSource& store;
    ConvexClientProvider& convex;
    UserDataCache& cache;
    SyncService& sync;
    PreferencesStore& preferences;
    ErrorReporter& errors;
    QString dataDirectory;
};

// The session's flight detection: feeds the location holder's fixes to the detector, stores each
// finished flight with its track on the device first and then sends it to the backend (queued
// when it cannot), lists the pending flights (the backend's merged with those the device has not
// handed over), carries out accept, dismiss and restore, starts and ends flights by hand, and
// keeps the manual-recording setting. Made by the session scope, which sends StartDetection.
class FlightDetectorBloc : public Bloc<FlightDetectorEvent, FlightDetectorBlocState> {
public:
    FlightDetectorBloc(FlightDetectorServices services, LocationBloc& location, Clock& clock, QObject* parent = nullptr);
    ~FlightDetectorBloc() override;

    void close() override;

    FlightDetectorService& detector() { return *m_detector; }
    PendingFlightLocalDataSource& store() { return m_services.store; }
    const std::optional<DetectorPosition>& lastKnownPosition() const { return m_lastKnownPosition; }

private:
    void onLocation();
    QCoro::Task<void> onStartDetection();
    void onStopDetection();
    void onSetDetectionMode(bool manual);
    void onStartManualFlight();
    void onEndManualFlight();
    void onPositionUpdated(const FlightPositionUpdated& event);
    QCoro::Task<void> onFlightDetected(FlightDetected event);
    QCoro::Task<void> onStatusChange(QString flightId, PendingFlightStatus status);
    QCoro::Task<void> loadPending();
    void showMerged(const std::vector<PendingFlightWithTrack>& backend);
    // Shows each flight as the pilot's latest choice for it while that choice is being sent.
    void applyUnsentStatuses(std::vector<PendingFlight>& flights) const;
    void startConvexSubscription();
    QCoro::Task<void> persistDetectedFlight(PendingFlight flight, std::vector<RecordedPoint> points);
    QCoro::Task<void> pushFlight(QString flightId, std::optional<PendingFlight> fallbackFlight, std::optional<QString> fallbackTrack);
    QCoro::Task<void> syncUnsyncedFlights();
    void report(std::exception_ptr error, const QString& context);

    FlightDetectorServices m_services;
    QPointer<LocationBloc> m_location;
    std::unique_ptr<FlightDetectorService> m_detector;
    PendingFlightRepository m_repository;
    FlightDetectionSettingsService m_settings;
    QMetaObject::Connection m_locationConnection;
    std::unique_ptr<PendingFlightsSubscription> m_subscription;
    std::optional<DetectorPosition> m_lastKnownPosition;
    // Flight id → the status the pilot chose last, while the backend is being told.
    std::map<QString, PendingFlightStatus> m_statusToSend;
};

} // namespace qm
