#include "aviation_database_writer.h"

#include "core/database/database.h"

#include <QFile>
#include <QStringList>

namespace qm::datapack {

namespace {

// The downloaded file's schema as the application reads it; runways also carry their ends'
// positions and airways their fixes' positions, which the application's columns do not name.
const char* const kSchema = R"SQL(
CREATE TABLE airports (
  id TEXT PRIMARY KEY, icao_id TEXT, name TEXT, city TEXT, state TEXT, country TEXT,
  latitude REAL, longitude REAL, elevation REAL, facility_type TEXT, ownership_type TEXT, control_tower TEXT,
  artcc_id TEXT, fss_id TEXT, magnetic_variation TEXT, traffic_pattern_alt INTEGER, unicom TEXT, ctaf TEXT,
  manager_phone TEXT, owner_phone TEXT, fuel_types TEXT, airframe_repair TEXT, powerplant_repair TEXT,
  bottled_oxygen TEXT, bulk_oxygen TEXT, landing_fee TEXT, intl_entry TEXT, customs_landing_rights TEXT,
  based_single_engine INTEGER, based_multi_engine INTEGER, based_jet INTEGER, based_helicopter INTEGER,
  based_glider INTEGER, based_military INTEGER, based_ultralight INTEGER, transient_storage TEXT, other_services TEXT,
  status TEXT);
CREATE TABLE runways (
  id INTEGER PRIMARY KEY, airport_id TEXT NOT NULL, runway_id TEXT NOT NULL, length INTEGER, width INTEGER,
  surface_type TEXT, edge_lights TEXT, closed INTEGER, base_end_id TEXT, base_true_heading INTEGER,
  base_elevation REAL, base_ils_type TEXT, base_rh_traffic INTEGER, reciprocal_end_id TEXT,
  reciprocal_true_heading INTEGER, reciprocal_elevation REAL, reciprocal_ils_type TEXT, reciprocal_rh_traffic INTEGER,
  base_latitude REAL, base_longitude REAL, reciprocal_latitude REAL, reciprocal_longitude REAL);
CREATE TABLE frequencies (
  id INTEGER PRIMARY KEY, airport_id TEXT NOT NULL, frequency_type TEXT, frequency REAL NOT NULL,
  frequency_name TEXT, sectorization TEXT);
CREATE TABLE navaids (
  id TEXT NOT NULL, name TEXT, type TEXT, latitude REAL, longitude REAL, frequency REAL, channel TEXT,
  elevation REAL, magnetic_variation TEXT, artcc_id TEXT, state TEXT, PRIMARY KEY (id, type));
CREATE TABLE fixes (
  id TEXT PRIMARY KEY, name TEXT, latitude REAL, longitude REAL, fix_type TEXT, artcc_id TEXT, state TEXT);
CREATE TABLE airways (
  id TEXT NOT NULL, type TEXT NOT NULL, piece INTEGER NOT NULL, sequence INTEGER NOT NULL, fix_id TEXT NOT NULL,
  latitude REAL, longitude REAL, minimum_altitude INTEGER, maximum_altitude INTEGER, direction TEXT,
  PRIMARY KEY (id, piece, sequence));
CREATE TABLE airspace (
  id TEXT PRIMARY KEY, name TEXT NOT NULL, airspace_class TEXT NOT NULL, lower_altitude_ft INTEGER,
  upper_altitude_ft INTEGER, lower_altitude_ref TEXT, upper_altitude_ref TEXT, controlling_agency TEXT,
  local_type TEXT, timesofuse TEXT, geometry_json TEXT NOT NULL,
  min_lon REAL, max_lon REAL, min_lat REAL, max_lat REAL);
CREATE TABLE obstacles (
  id TEXT PRIMARY KEY, latitude REAL, longitude REAL, obstacle_type TEXT, agl_height INTEGER,
  amsl_height INTEGER, lighting TEXT);
CREATE TABLE preferred_routes (
  id INTEGER PRIMARY KEY, origin TEXT, destination TEXT, type TEXT, route_no INTEGER, route_string TEXT,
  altitude TEXT, aircraft TEXT, hours TEXT, direction TEXT, designator TEXT);
CREATE TABLE coded_departure_routes (
  id INTEGER PRIMARY KEY, origin TEXT, destination TEXT, rcode TEXT, route_string TEXT, coord_required TEXT);
CREATE TABLE weather_stations (id TEXT PRIMARY KEY);
CREATE TABLE pack_info (key TEXT PRIMARY KEY, value TEXT NOT NULL);
)SQL";

// Run after the rows are in, so each index is built once from the full table and not updated on
// each insert.
const char* const kIndexes = R"SQL(
CREATE INDEX idx_airports_icao ON airports(icao_id);
CREATE INDEX idx_airports_state ON airports(state);
CREATE INDEX idx_airports_location ON airports(latitude, longitude);
CREATE INDEX idx_navaids_location ON navaids(latitude, longitude);
CREATE INDEX idx_fixes_location ON fixes(latitude, longitude);
CREATE INDEX idx_runways_airport ON runways(airport_id);
CREATE INDEX idx_frequencies_airport ON frequencies(airport_id);
CREATE INDEX idx_airways_fix ON airways(fix_id);
CREATE INDEX idx_obstacles_location ON obstacles(latitude, longitude);
CREATE INDEX idx_airspace_class ON airspace(airspace_class);
CREATE INDEX idx_preferred_routes_pair ON preferred_routes(origin, destination);
CREATE INDEX idx_coded_departure_routes_pair ON coded_departure_routes(origin, destination);
)SQL";

// Builds a statement with one mark per column: "fixes" and 7 give INSERT INTO fixes VALUES
// (?,?,?,?,?,?,?). SQLite refuses it if the count differs from the table's columns, but a wrong
// order of values goes unnoticed. The table name is pasted in as it is, so pass only literals.
QString insertSql(const char* table, int columns)
{
    QStringList marks;
    marks.fill(QStringLiteral("?"), columns);
    return QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(QLatin1String(table), marks.join(QLatin1Char(',')));
}

// These columns are text, with three decimals: 122.8 is stored as "122.800". A missing frequency
// becomes an empty value, not a zero.
SqlValue frequencyText(const std::optional<double>& mhz)
{
    return mhz ? SqlValue(QString::number(*mhz, 'f', 3)) : SqlValue();
}

} // namespace

void AviationDatabaseWriter::write(const QString& path, const AviationDataset& data, const Info& info)
{
    // The schema creates its tables unconditionally, so it would fail on a file that already had
    // them.
    QFile::remove(path);
    std::unique_ptr<Database> db = Database::open(path);
    // These come before the schema and outside the transaction: the page size takes effect only
    // while the database is empty, and SQLite does not change the journal or synchronous mode
    // inside a transaction. Without a journal there is no rollback, so after a failure the file
    // has to be written anew.
    db->executeScript(QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA page_size=4096;"));
    db->executeScript(QString::fromUtf8(kSchema));
    // Without one transaction around the inserts, SQLite would commit each of them separately,
    // which is far slower.
    db->transaction([&] {
        const QString airportSql = insertSql("airports", 38);
        const QString runwaySql = insertSql("runways", 22);
        const QString frequencySql = insertSql("frequencies", 6);
        // Runway and frequency numbers start at 1 and run on across airports, since they are the
        // primary keys of their whole tables.
        qint64 runwayId = 0;
        qint64 frequencyId = 0;
        for (const PackAirport& a : data.airports) {
            // The index of a value is its column's place in the airports table, counted from 0:
            // latitude is 6, status 37. Places not set below, such as city (3) and ownership (10),
            // keep the default value, as the dataset has nothing for them.
            SqlParams row(38);
            row[0] = a.id;
            row[1] = a.icaoId;
            row[2] = a.name;
            row[4] = a.state;
            row[5] = QStringLiteral("US");
            row[6] = a.position.latitude;
            row[7] = a.position.longitude;
            row[8] = a.elevationFeet;
            row[9] = a.facilityType;
            row[11] = a.tower ? QStringLiteral("Y") : QStringLiteral("N");
            row[14] = a.magneticVariation;
            row[16] = frequencyText(a.unicom);
            row[17] = frequencyText(a.ctaf);
            row[37] = a.closed ? QStringLiteral("CLOSED") : QStringLiteral("OPEN");
            db->execute(airportSql, row);
            for (const PackRunway& r : a.runways) {
                // The 22 values follow the runways table. The closed column is 0 for each runway,
                // because closure is known for the airport alone, and both ends take the airport's
                // elevation. A helipad, having no reciprocal end, leaves that end's designation,
                // elevation and position empty.
                db->execute(runwaySql,
                    {++runwayId, a.id, r.designation, r.lengthFeet, r.widthFeet, r.surface, r.edgeLights, 0, r.base.designation,
                        r.baseTrueHeading, a.elevationFeet, SqlValue(), SqlValue(),
                        r.reciprocal ? SqlValue(r.reciprocal->designation) : SqlValue(), r.reciprocalTrueHeading,
                        r.reciprocal ? SqlValue(a.elevationFeet) : SqlValue(), SqlValue(), SqlValue(), r.base.position.latitude,
                        r.base.position.longitude, r.reciprocal ? SqlValue(r.reciprocal->position.latitude) : SqlValue(),
                        r.reciprocal ? SqlValue(r.reciprocal->position.longitude) : SqlValue()});
            }
            for (const PackFrequency& f : a.frequencies) {
                db->execute(frequencySql, {++frequencyId, a.id, f.type, f.megahertz, f.name.isEmpty() ? SqlValue() : SqlValue(f.name), SqlValue()});
            }
        }
        const QString navaidSql = insertSql("navaids", 11);
        for (const PackNavaid& n : data.navaids) {
            db->execute(navaidSql, {n.id, n.name, n.type, n.position.latitude, n.position.longitude, n.frequency, n.channel,
                                       n.elevationFeet, n.magneticVariation, SqlValue(), n.state});
        }
        const QString fixSql = insertSql("fixes", 7);
        for (const PackFix& f : data.fixes) {
            // The identifier is written twice because it also serves as the fix's name.
            db->execute(fixSql, {f.id, f.id, f.position.latitude, f.position.longitude, SqlValue(), SqlValue(), f.state});
        }
        const QString airwaySql = insertSql("airways", 10);
        for (const PackAirway& w : data.airways) {
            // Starts again at 1 for each piece. The key is airway, piece and sequence, so two
            // pieces of one airway must differ in their piece number.
            int sequence = 0;
            for (const PackAirwayPoint& p : w.points) {
                // The altitudes in a row belong to the segment from this point to the next, so the
                // last point of a piece has none.
                db->execute(airwaySql, {w.id, w.type, w.piece, ++sequence, p.fixId, p.position.latitude, p.position.longitude,
                                           p.minimumAltitude, p.maximumAltitude, SqlValue()});
            }
        }
        for (const QString& station : data.weatherStations) {
            // The station is the primary key, so a repeated one makes the insert fail.
            db->execute(QStringLiteral("INSERT INTO weather_stations VALUES (?)"), {station});
        }
        const QString infoSql = QStringLiteral("INSERT INTO pack_info VALUES (?, ?)");
        db->execute(infoSql, {QStringLiteral("cycle"), info.cycle});
        db->execute(infoSql, {QStringLiteral("source"), QStringLiteral("X-Plane format navigation data as packaged by Debian (flightgear-data-base); "
                                                                       "state outlines from the U.S. Census Bureau (us-atlas)")});
        db->execute(infoSql, {QStringLiteral("source_copyright"), info.copyright});
        db->execute(infoSql, {QStringLiteral("licence"), QStringLiteral("GNU General Public License, version 2 or later")});
        // With the cycle "2013.10" the notice begins "Data cycle 2013.10: not current".
        db->execute(infoSql, {QStringLiteral("notice"), QStringLiteral("Data cycle %1: not current, not for navigation").arg(info.cycle)});
    });
    db->executeScript(QString::fromUtf8(kIndexes));
    // ANALYZE comes after the indexes so that its statistics cover them. VACUUM rewrites the file
    // compactly and cannot run inside a transaction, which is why it stands out here.
    db->executeScript(QStringLiteral("ANALYZE; VACUUM;"));
    db->close();
}

} // namespace qm::datapack
