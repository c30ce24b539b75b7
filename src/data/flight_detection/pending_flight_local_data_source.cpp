/*
 * Stores finished flights and their track JSON in an SQLite file, in two tables linked by the
 * flight's id. Each query goes through database(), which opens the file on first use and brings
 * its schema up to date. Flight rows come back through fromRow. Two marks run side by side on a
 * flight: status, which getPendingFlights and cleanupOldFlights go by, and synced, which
 * getUnsyncedFlights goes by.
 */
#include "data/flight_detection/pending_flight_local_data_source.h"

#include "core/database/database.h"
#include "core/database/open_versioned.h"
#include "core/utils/clock.h"
#include "core/utils/iso_date_time.h"
#include "core/error/failure.h"

#include <QDir>

namespace qm {
namespace {

const char* const kPendingFlightsCreate =
    "CREATE TABLE pending_flights (id TEXT PRIMARY KEY, departureTime TEXT NOT NULL, landingTime TEXT NOT NULL, "
    "departureAirportId TEXT, departureAirportName TEXT, destinationAirportId TEXT, destinationAirportName TEXT, "
    "totalFlightTimeMinutes INTEGER NOT NULL, flightPlanId TEXT, aircraftId TEXT, source TEXT NOT NULL, status TEXT NOT NULL, "
    "createdAt TEXT NOT NULL, synced INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX idx_pending_flights_status ON pending_flights(status);"
    "CREATE INDEX idx_pending_flights_created ON pending_flights(createdAt);";
// Shared by the create and the upgrade path, so a change to this table's layout reaches both.
const char* const kFlightTracksCreate = "CREATE TABLE IF NOT EXISTS flight_tracks (flight_id TEXT PRIMARY KEY, track_json TEXT NOT NULL);";

SqlValue pendingOptionalText(const std::optional<QString>& text) { return text ? SqlValue(*text) : SqlValue(); }

// Turns a time text that does not parse into an error naming the column, instead of passing on an
// invalid QDateTime.
QDateTime pendingTime(const Row& row, const QString& column)
{
    const QString text = row.text(column);
    std::optional<QDateTime> time = IsoDateTime::parse(text);
    if (!time) {
        throw RowTypeError(column, QStringLiteral("unreadable time text in ") + column);
    }
    return *time;
}

// A row that fromRow rejects throws out of the loop, so the caller gets an error and not a list
// with that flight left out.
std::vector<PendingFlight> pendingFlightsOf(const std::vector<Row>& rows)
{
    std::vector<PendingFlight> flights;
    flights.reserve(rows.size());
    for (const Row& row : rows) {
        flights.push_back(PendingFlightLocalDataSource::fromRow(row));
    }
    return flights;
}

} // namespace

PendingFlightLocalDataSource::PendingFlightLocalDataSource(QString dataDirectory, Clock& clock)
    : m_directory(std::move(dataDirectory)), m_clock(clock)
{
}

PendingFlightLocalDataSource::~PendingFlightLocalDataSource() = default;

QString PendingFlightLocalDataSource::path() const { return QDir(m_directory).filePath(QStringLiteral("pending_flights.db")); }

Database& PendingFlightLocalDataSource::database()
{
    // Opening on first use keeps the constructor off the disk. If openVersioned throws, m_db stays
    // empty and the next call tries again.
    if (!m_db) {
        QDir().mkpath(m_directory);
        VersionedSchema schema;
        schema.version = kSchemaVersion;
        // Builds the newest layout in one go, with synced already in the table, so a later column
        // has to be added both here and as an upgrade step.
        schema.create = [](Database& db) {
            db.executeScript(QString::fromLatin1(kPendingFlightsCreate));
            db.executeScript(QString::fromLatin1(kFlightTracksCreate));
        };
        schema.upgrade = [](Database& db, int from) {
            // The steps add up: a file at version 1 gets the track table and then the column, one
            // at version 2 only the column.
            if (from < 2) {
                db.executeScript(QString::fromLatin1(kFlightTracksCreate));
            }
            if (from < 3) {
                // SQLite accepts a new NOT NULL column only with a default that is not null. With
                // 0, the flights already in the file count as not yet synced.
                db.execute(QStringLiteral("ALTER TABLE pending_flights ADD COLUMN synced INTEGER NOT NULL DEFAULT 0"));
            }
        };
        m_db = openVersioned(path(), schema);
    }
    return *m_db;
}

// Storing an id again replaces its row instead of failing, which suits a recovered flight that
// keeps its id. synced is written as 0 each time, so a flight stored again after markSynced shows
// up in getUnsyncedFlights once more.
void PendingFlightLocalDataSource::insertFlight(const PendingFlight& f)
{
    database().execute(
        QStringLiteral("INSERT OR REPLACE INTO pending_flights (id, departureTime, landingTime, departureAirportId, departureAirportName, "
                       "destinationAirportId, destinationAirportName, totalFlightTimeMinutes, flightPlanId, aircraftId, source, status, "
                       "createdAt, synced) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
        {f.id, IsoDateTime::format(f.departureTime), IsoDateTime::format(f.landingTime), pendingOptionalText(f.departureAirportId),
         pendingOptionalText(f.departureAirportName), pendingOptionalText(f.destinationAirportId),
         pendingOptionalText(f.destinationAirportName), f.totalFlightTimeMinutes(), pendingOptionalText(f.flightPlanId),
         pendingOptionalText(f.aircraftId), enumName(f.source), enumName(f.status), IsoDateTime::format(f.createdAt)});
}

// No foreign key ties the tables together, so a track can be stored before or without its flight,
// and deleting a flight row does not remove its track.
void PendingFlightLocalDataSource::insertTrack(const QString& flightId, const QString& trackJson)
{
    database().execute(QStringLiteral("INSERT OR REPLACE INTO flight_tracks (flight_id, track_json) VALUES (?, ?)"), {flightId, trackJson});
}

std::optional<QString> PendingFlightLocalDataSource::getTrack(const QString& flightId)
{
    const std::optional<Row> row =
        database().queryOne(QStringLiteral("SELECT track_json FROM flight_tracks WHERE flight_id = ? LIMIT 1"), {flightId});
    if (!row) {
        return std::nullopt;
    }
    return row->text(QStringLiteral("track_json"));
}

std::optional<PendingFlight> PendingFlightLocalDataSource::getFlightById(const QString& flightId)
{
    const std::optional<Row> row = database().queryOne(QStringLiteral("SELECT * FROM pending_flights WHERE id = ? LIMIT 1"), {flightId});
    if (!row) {
        return std::nullopt;
    }
    return fromRow(*row);
}

std::vector<PendingFlight> PendingFlightLocalDataSource::getPendingFlights()
{
    return pendingFlightsOf(
        database().query(QStringLiteral("SELECT * FROM pending_flights WHERE status = 'pending' ORDER BY createdAt DESC")));
}

// Goes by synced alone, oldest first, so a flight whose status is no longer pending stays listed
// until markSynced.
std::vector<PendingFlight> PendingFlightLocalDataSource::getUnsyncedFlights()
{
    return pendingFlightsOf(database().query(QStringLiteral("SELECT * FROM pending_flights WHERE synced = 0 ORDER BY createdAt ASC")));
}

// Leaves synced untouched, so a status changed after markSynced does not bring the flight back
// into getUnsyncedFlights.
void PendingFlightLocalDataSource::updateStatus(const QString& flightId, PendingFlightStatus status)
{
    database().execute(QStringLiteral("UPDATE pending_flights SET status = ? WHERE id = ?"), {enumName(status), flightId});
}

void PendingFlightLocalDataSource::markSynced(const QString& flightId)
{
    database().execute(QStringLiteral("UPDATE pending_flights SET synced = 1 WHERE id = ?"), {flightId});
}

// Removes flights by status and age alone; a pending one stays however old it is. The result is
// that of the last DELETE, so removed tracks are not part of it.
int PendingFlightLocalDataSource::cleanupOldFlights()
{
    Database& db = database();
    // SQLite compares createdAt with this value as text, so both have to come from the same
    // formatter.
    const QString cutoff = IsoDateTime::format(QDateTime::fromMSecsSinceEpoch(m_clock.nowMs() - kCleanupAgeMs).toLocalTime());
    // Both tables change in one transaction, so a failure halfway does not leave flights stripped
    // of their tracks.
    return db.transaction([&db, &cutoff] {
        // The tracks carry neither status nor age, so the ids are read from the flights first and
        // the flight rows go last. Both statements need the same condition, or tracks would be
        // left behind.
        const std::vector<Row> old =
            db.query(QStringLiteral("SELECT id FROM pending_flights WHERE status != 'pending' AND createdAt < ?"), {cutoff});
        for (const Row& row : old) {
            db.execute(QStringLiteral("DELETE FROM flight_tracks WHERE flight_id = ?"), {row.text(QStringLiteral("id"))});
        }
        return db.execute(QStringLiteral("DELETE FROM pending_flights WHERE status != 'pending' AND createdAt < ?"), {cutoff});
    });
}

PendingFlight PendingFlightLocalDataSource::fromRow(const Row& row)
{
    PendingFlight f;
    f.id = row.text(QStringLiteral("id"));
    f.departureTime = pendingTime(row, QStringLiteral("departureTime"));
    f.landingTime = pendingTime(row, QStringLiteral("landingTime"));
    f.departureAirportId = row.optText(QStringLiteral("departureAirportId"));
    f.departureAirportName = row.optText(QStringLiteral("departureAirportName"));
    f.destinationAirportId = row.optText(QStringLiteral("destinationAirportId"));
    f.destinationAirportName = row.optText(QStringLiteral("destinationAirportName"));
    // The table holds whole minutes, so the duration comes back as a multiple of 60000: 83 minutes
    // give 4980000 ms. It is not worked out from the two times, and a null gives 0.
    f.totalFlightTimeMs = row.optInteger(QStringLiteral("totalFlightTimeMinutes")).value_or(0) * 60'000;
    f.flightPlanId = row.optText(QStringLiteral("flightPlanId"));
    f.aircraftId = row.optText(QStringLiteral("aircraftId"));
    f.source = PendingFlight::sourceFromName(row.optText(QStringLiteral("source")).value_or(QString()));
    f.status = PendingFlight::statusFromName(row.optText(QStringLiteral("status")).value_or(QString()));
    f.createdAt = pendingTime(row, QStringLiteral("createdAt"));
    return f;
}

} // namespace qm
