/*
 * Answers two kinds of question from the airspace table: which volumes belong to given classes,
 * and which facility's area takes a point. The class path does its reading and decoding inside one
 * lambda on a worker. The point path queries through the helper's connection, lets stored bounding
 * boxes thin out the rows where the table has them, then tests the remaining geometries one by one
 * until one matches. Both paths check a geometry's bounds first, and log and skip a row that
 * fails.
 */
#include "data/aviation/airspace_local_data_source.h"

#include "core/log/app_logger.h"
#include "data/aviation/database_helper.h"
#include "domain/common/geo_json_geometry.h"

#include <QJsonDocument>

namespace qm {
namespace {

const QString kTable = QStringLiteral("airspace");

bool hasBoundingBox(Database& db)
{
    // All four columns must exist, because the box conditions name each of them and SQLite refuses
    // a statement with an unknown column.
    return db.columnExists(kTable, QStringLiteral("min_lon")) && db.columnExists(kTable, QStringLiteral("max_lon")) &&
        db.columnExists(kTable, QStringLiteral("min_lat")) && db.columnExists(kTable, QStringLiteral("max_lat"));
}

// Whether the row's geometry contains the point; a geometry that cannot be read contains nothing.
bool geometryContains(const Row& row, LatLng point)
{
    const SqlValue text = row.value(QStringLiteral("geometry_json"));
    if (!text.isText()) {
        return false;
    }
    const QByteArray utf8 = text.text().toUtf8();
    // Checked on the raw bytes, so a geometry beyond the bounds is never parsed.
    if (const auto problem = GeoJsonGeometry::boundsProblem(utf8)) {
        AppLogger::warning(QStringLiteral("AirspaceLocalDataSource"),
                           QStringLiteral("airspace %1 passed over: %2").arg(row.value(QStringLiteral("id")).toDisplayString(), *problem));
        return false;
    }
    const QJsonDocument document = QJsonDocument::fromJson(utf8);
    // Malformed JSON parses to a null document, which is not an object, so such a row counts as
    // not containing the point and nothing is logged.
    return document.isObject() && GeoJsonGeometry::contains(document.object(), point);
}

std::optional<QString> textOf(const Row& row, const QString& column)
{
    const SqlValue value = row.value(column);
    return value.isText() ? std::optional<QString>(value.text()) : std::nullopt;
}

// The first candidate row, in the order given, whose geometry contains the point.
std::optional<AirspaceFacility> firstContaining(const std::vector<Row>& rows, LatLng point, bool agencyAsId)
{
    for (const Row& row : rows) {
        if (!geometryContains(row, point)) {
            continue;
        }
        // A null or non-text agency falls through to the row's own id below.
        std::optional<QString> id = agencyAsId ? textOf(row, QStringLiteral("controlling_agency")) : std::nullopt;
        if (!id) {
            id = row.optTextForm(QStringLiteral("id"));
        }
        return AirspaceFacility{id.value_or(QString()), textOf(row, QStringLiteral("name")).value_or(QString())};
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<QList<Airspace>> AirspaceLocalDataSource::getAirspacesByClass(QStringList classes)
{
    if (classes.isEmpty()) {
        co_return QList<Airspace>();
    }
    // Changes only this coroutine's own copy of the list: "moa" is bound as "MOA".
    for (QString& airspaceClass : classes) {
        airspaceClass = airspaceClass.toUpper();
    }
    // Geometry texts of a class set run to megabytes: read and decoded off the UI thread.
    auto read = [classes](Database& db) {
        QList<Airspace> airspaces;
        if (!db.tableExists(kTable)) {
            return airspaces;
        }
        QStringList marks;
        // One placeholder per class, so three classes give "IN (?, ?, ?)" with the values bound
        // rather than written into the SQL.
        marks.fill(QStringLiteral("?"), classes.size());
        SqlParams params(classes.begin(), classes.end());
        const auto rows = db.query(
            QStringLiteral("SELECT * FROM airspace WHERE airspace_class IN (%1)").arg(marks.join(QStringLiteral(", "))), params);
        airspaces.reserve(static_cast<qsizetype>(rows.size()));
        for (const Row& row : rows) {
            // A geometry beyond the reader's bounds costs that one airspace, not the class.
            const SqlValue geometry = row.value(QStringLiteral("geometry_json"));
            // Only text is measured here; a null or other value goes straight on to
            // Airspace::fromMap.
            if (geometry.isText()) {
                if (const auto problem = GeoJsonGeometry::boundsProblem(geometry.text().toUtf8())) {
                    AppLogger::warning(QStringLiteral("AirspaceLocalDataSource"),
                                       QStringLiteral("airspace %1 passed over: %2").arg(row.value(QStringLiteral("id")).toDisplayString(), *problem));
                    continue;
                }
            }
            airspaces.append(Airspace::fromMap(row));
        }
        return airspaces;
    };
    // The lambda owns its copy of the classes and uses nothing of this object, so it can run on
    // another thread.
    auto task = m_helper.helper().readOnWorker(std::move(read));
    co_return co_await std::move(task);
}

QCoro::Task<QList<Airspace>> AirspaceLocalDataSource::getSuaAirspaces()
{
    auto task = getAirspacesByClass({QStringLiteral("MOA"), QStringLiteral("R"), QStringLiteral("P")});
    co_return co_await std::move(task);
}

QCoro::Task<std::optional<AirspaceFacility>> AirspaceLocalDataSource::getTraconAtPoint(LatLng point)
{
    // Nothing is awaited after this, so the pointer is not kept across a later suspension.
    Database* db = co_await m_helper.database();
    if (!db->tableExists(kTable)) {
        co_return std::nullopt;
    }
    const QString columns = QStringLiteral("SELECT id, name, controlling_agency, geometry_json FROM airspace "
                                           "WHERE airspace_class = 'TRACON'");
    // The stored boxes narrow the candidates before any geometry is decoded.
    const std::vector<Row> rows = hasBoundingBox(*db)
        ? db->query(columns + QStringLiteral(" AND min_lon <= ? AND max_lon >= ? AND min_lat <= ? AND max_lat >= ?"),
              {point.longitude, point.longitude, point.latitude, point.latitude})
        : db->query(columns);
    // True is possible here because the query above selects controlling_agency.
    co_return firstContaining(rows, point, true);
}

QCoro::Task<std::optional<AirspaceFacility>> AirspaceLocalDataSource::getArtccAtPoint(LatLng point)
{
    Database* db = co_await m_helper.database();
    if (!db->tableExists(kTable)) {
        co_return std::nullopt;
    }
    // In the boxed form the placeholders take the longitude twice, then the latitude twice.
    // Comparing with a null bound gives NULL, which COALESCE turns into 1, so that bound counts as
    // met: for longitude -97, a row with min_lon -100 and a null max_lon passes both longitude
    // tests.
    const QString columns = QStringLiteral("SELECT id, name, geometry_json FROM airspace WHERE airspace_class = 'ARTCC'");
    // Center boundaries are the largest geometries of the table; where the file stores boxes,
    // only the rows whose box takes the point are decoded. A row without a box is always tried.
    const std::vector<Row> rows = hasBoundingBox(*db)
        ? db->query(columns + QStringLiteral(" AND COALESCE(min_lon <= ?, 1) AND COALESCE(max_lon >= ?, 1) "
                                             "AND COALESCE(min_lat <= ?, 1) AND COALESCE(max_lat >= ?, 1)"),
              {point.longitude, point.longitude, point.latitude, point.latitude})
        : db->query(columns);
    // False, since this query does not select controlling_agency; the id is the row's own.
    co_return firstContaining(rows, point, false);
}

} // namespace qm
