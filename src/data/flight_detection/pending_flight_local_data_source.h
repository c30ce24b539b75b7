#pragma once

#include "domain/flight_detection/pending_flight.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace qm {

class Clock;
class Database;
class Row;

// The device's own copy of pending flights and their tracks: "pending_flights.db" (schema 3) in
// the data folder, opened on first use and kept open. Statements are short and run on the
// caller's thread; failures (DatabaseError, a row that does not read) reach the caller.
class PendingFlightLocalDataSource {
public:
    static constexpr int kSchemaVersion = 3;
    static constexpr qint64 kCleanupAgeMs = 30LL * 24 * 3600 * 1000;

    PendingFlightLocalDataSource(QString dataDirectory, Clock& clock);
    ~PendingFlightLocalDataSource();

    QString path() const;
    Database& database();

    // Replaces a row of the same id whole; synced goes back to 0.
    void insertFlight(const PendingFlight& flight);
    void insertTrack(const QString& flightId, const QString& trackJson);
    std::optional<QString> getTrack(const QString& flightId);
    std::optional<PendingFlight> getFlightById(const QString& flightId);
    // Status pending, newest createdAt first.
    std::vector<PendingFlight> getPendingFlights();
    // synced = 0, any status, oldest first.
    std::vector<PendingFlight> getUnsyncedFlights();
    void updateStatus(const QString& flightId, PendingFlightStatus status);
    void markSynced(const QString& flightId);
    // Removes accepted and dismissed flights (and their tracks) made more than 30 days ago;
    // pending ones stay whatever their age. The number of flights removed.
    int cleanupOldFlights();

    static PendingFlight fromRow(const Row& row);

private:
    QString m_directory;
    Clock& m_clock;
    std::unique_ptr<Database> m_db;
};

} // namespace qm
