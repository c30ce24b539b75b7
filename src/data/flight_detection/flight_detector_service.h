#pragma once

#include "core/utils/lat_lng.h"
#include "data/flight_detection/in_flight_session_store.h"
#include "domain/flight_detection/detector_position.h"
#include "domain/flight_detection/flight_detector_state.h"
#include "domain/flight_detection/pending_flight.h"
#include "domain/flight_detection/track_json.h"

#include <qcoro/qcorotask.h>

#include <QObject>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace qm {

class AirportLocalDataSource;
class Clock;
class ErrorReporter;

// Turns position fixes into flights. Four states on ground speed: faster than 40 kt starts a
// possible takeoff that becomes a flight after 30 s (measured between fix times) unless a fix
// slower than 30 kt comes first; in flight, a fix slower than 30 kt starts a possible landing
// that ends the flight 60 s later unless a fix faster than 40 kt comes first. While airborne a
// point is kept at most every 5 s and written to the recovery files at once. Departure and
// destination are named after the nearest airport within 5 NM, else a coordinate label.
//
// A finished flight goes to the handler; its recovery files stay until the handler's owner says
// the flight is stored (flightStored), so a flight that could not be stored is recovered at the
// next start, under the same id.
class FlightDetectorService : public QObject {
    Q_OBJECT
public:
    using FlightHandler = std::function<void(const PendingFlight& flight, const std::vector<RecordedPoint>& points)>;

    static constexpr double kTakeoffSpeedKt = 40.0;
    static constexpr double kSlowSpeedKt = 30.0;
    static constexpr qint64 kTakeoffDwellMs = 30'000;
    static constexpr qint64 kLandingDwellMs = 60'000;
    static constexpr qint64 kSampleSpacingMs = 5'000;
    static constexpr double kAirportRadiusNm = 5.0;
    static constexpr int kMinRecoveredPoints = 2;
    static constexpr qint64 kMinRecoveredMs = 180'000;
    // A fix this much older than the last one means the clock was set back, not a repeated fix.
    static constexpr qint64 kClockJumpMs = 600'000;

    FlightDetectorService(AirportLocalDataSource& airports, QString dataDirectory, Clock& clock, ErrorReporter& errors,
                          QObject* parent = nullptr);
    ~FlightDetectorService() override;

    FlightDetectorState state() const { return m_state; }
    std::optional<QDateTime> departureTime() const { return m_departureTime; }
    const std::vector<RecordedPoint>& trackPoints() const { return m_trackPoints; }
    InFlightSessionStore& sessionStore() { return m_store; }

    void setOnFlightDetected(FlightHandler handler) { m_onFlightDetected = std::move(handler); }
    void setManualMode(bool manual) { m_manualMode = manual; }
    bool manualMode() const { return m_manualMode; }

    void processPosition(const DetectorPosition& fix);
    void startManualFlight(const DetectorPosition& fix);
    void endManualFlight(const std::optional<DetectorPosition>& fix);
    // Back on the ground with nothing made; the recovery files of the flight under way go.
    void reset();
    // Turns the recovery files of an interrupted run into a flight for the handler (the files stay
    // until flightStored); none when there are none, or they were too sparse or too short (those
    // files are deleted).
    QCoro::Task<std::optional<PendingFlight>> recoverOrphanedFlight();
    // The flight is in the device store: its recovery files can go.
    void flightStored(const QString& flightId);

    // "37.46°N 122.12°W".
    static QString coordinateLabel(const LatLng& position);

private:
    struct Airport {
        QString id;
        QString name;
    };
    struct FinishedFlight {
        QString id;
        QDateTime departureTime;
        QDateTime landingTime;
        std::optional<LatLng> departurePosition;
        std::optional<QString> departureAirportId;
        std::optional<QString> departureAirportName;
        LatLng landingPosition;
        PendingFlightSource source;
        std::vector<RecordedPoint> points;
    };

    void takeOff(const DetectorPosition& fix);
    void inFlightStep(const DetectorPosition& fix);
    void possibleLandingStep(const DetectorPosition& fix);
    void sampleStep(const DetectorPosition& fix);
    void appendPoint(RecordedPoint point);
    void finishFlight(const QDateTime& landingTime, const LatLng& landingPosition, PendingFlightSource source);
    void clearFlight();
    void clearOwnRecoveryFiles();
    QCoro::Task<void> lookupDeparture(QString flightId, LatLng position);
    QCoro::Task<void> completeFlight(FinishedFlight flight);
    QCoro::Task<std::optional<Airport>> nearestAirport(LatLng position);
    void deliver(const PendingFlight& flight, const std::vector<RecordedPoint>& points, std::optional<QString> sessionFlightId,
                 const QString& handlerContext);

    AirportLocalDataSource& m_airports;
    Clock& m_clock;
    ErrorReporter& m_errors;
    InFlightSessionStore m_store;
    FlightHandler m_onFlightDetected;
    bool m_manualMode = false;

    FlightDetectorState m_state = FlightDetectorState::onGround;
    std::optional<QDateTime> m_pendingSince;
    std::optional<QDateTime> m_departureTime;
    std::optional<LatLng> m_departurePosition;
    std::optional<QString> m_departureAirportId;
    std::optional<QString> m_departureAirportName;
    std::vector<RecordedPoint> m_trackPoints;
    std::optional<qint64> m_lastSampleMs;
    // Time of the last fix taken; a fix not later than it is a repeat.
    std::optional<qint64> m_lastFixMs;
    // The id chosen at takeoff, kept in the session file.
    QString m_flightId;
    // Flights handed over whose recovery files wait for the store: flight id → the session's id.
    std::map<QString, std::optional<QString>> m_awaitingStore;
};

} // namespace qm
