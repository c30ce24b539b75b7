#pragma once

#include "domain/flight_detection/track_json.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QFile;

namespace qm {

// What the recovery files of an interrupted flight held.
struct RecoveredInFlightSession {
    // The flight's id chosen at takeoff; none in files written before ids were kept.
    std::optional<QString> flightId;
    QDateTime departureTime;
    double departureLat = 0.0;
    double departureLng = 0.0;
    std::optional<QString> departureAirportId;
    std::optional<QString> departureAirportName;
    std::optional<QString> flightPlanId;
    std::optional<QString> aircraftId;
    QString source;
    std::vector<RecordedPoint> trackPoints;
};

// The crash-safe copy of the flight being recorded: "in_flight_session.json" (the departure
// facts) and "in_flight_track.jsonl" (one point per line) in the data folder. Every operation
// finishes on disk before it returns, so operations reach the files in call order; none throws:
// each logs its own failure ("InFlightSessionStore: …").
class InFlightSessionStore {
public:
    static constexpr const char* sessionFileName = "in_flight_session.json";
    static constexpr const char* trackFileName = "in_flight_track.jsonl";
    // Epoch milliseconds a recovered point's time may hold (the range of a date).
    static constexpr double kMaxTimeMs = 8.64e15;

    explicit InFlightSessionStore(QString dataDirectory);
    ~InFlightSessionStore();

    // Empties the track file, then writes a fresh session file in one step (written aside and
    // renamed), so a session never pairs with an older flight's points.
    void begin(const QString& flightId, const QDateTime& departureTime, const QString& source, double departureLat,
               double departureLng);
    // Adds the airport to an existing session file; without one nothing is written.
    void setDepartureAirport(const QString& airportId, const QString& airportName);
    // Appends one line and flushes it.
    void appendTrackPoint(const RecordedPoint& point);
    // None when there is no session file or it does not read. Broken track lines (not JSON,
    // fewer than four numbers, a time that is not a finite date) are skipped.
    std::optional<RecoveredInFlightSession> read();
    // Deletes both files, the session file first.
    void clear();
    // Deletes both files only while the session file still belongs to the flight (both ids
    // absent counts as the same), so a newer flight's files are never taken.
    void clearIfFlight(const std::optional<QString>& flightId);

    QString sessionPath() const;
    QString trackPath() const;

private:
    bool available();
    void closeTrack();

    QString m_directory;
    // The track file stays open for appending while a flight is recorded.
    std::unique_ptr<QFile> m_track;
    bool m_unavailableLogged = false;
};

} // namespace qm
