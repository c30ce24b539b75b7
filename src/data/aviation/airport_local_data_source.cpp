/*
 * Answers queries for airports, their runways and their frequencies from the aviation database.
 * The query methods await the database through m_helper and turn its rows into models. Text search
 * and the radius search for airports prefer records held in memory and fall back to SQL when these
 * cannot answer. The two frequency searches share frequenciesNearby, which narrows by rectangle in
 * SQL and then measures the distance to each airport.
 */
#include "data/aviation/airport_local_data_source.h"

#include "data/aviation/airport_record_store.h"
#include "data/aviation/database_helper.h"
#include "data/aviation/nearby_search.h"
#include "data/aviation/row_models.h"
#include "data/aviation/text_search_index.h"
#include "domain/common/geodesy.h"

#include <algorithm>

namespace qm {
namespace {

// Frequencies of the airports around a centre, joined to their airport, filtered by `condition`
// (fixed SQL of this file, with the frequency table as f), nearest airport first.
QList<NearbyAtcFrequency> frequenciesNearby(
    Database& db, LatLng centre, double radiusNm, const QString& condition, const QString& nameColumn = {})
{
    // Column names cannot be bound as parameters, so the name this database file uses is looked up
    // and written into the SQL text.
    const QString table = QStringLiteral("frequencies");
    const QString typeColumn =
        db.columnExists(table, QStringLiteral("frequency_type")) ? QStringLiteral("frequency_type") : QStringLiteral("type");
    // A file without ownership_type keeps it under the skeleton's name; without either, no airport
    // is known to be military.
    QString military;
    for (const QString& column : {QStringLiteral("ownership_type"), QStringLiteral("ownership")}) {
        if (db.columnExists(QStringLiteral("airports"), column)) {
            // COALESCE keeps airports whose ownership is NULL: without it the NOT LIKE would yield
            // NULL and the row would drop out.
            military = QStringLiteral(" AND COALESCE(a.%1, '') NOT LIKE 'M%'").arg(column);
            break;
        }
    }
    // The apt_ aliases keep the airport's columns apart from those of f.*, since
    // FrequencyModel::fromMap reads the same row. The four marks are filled in order by
    // betweenParams, and %1 takes the military clause or nothing.
    QString sql = QStringLiteral(
        "SELECT f.*, a.id AS apt_id, COALESCE(a.icao_id, a.id) AS apt_display_id, a.name AS apt_name, "
        "a.latitude AS apt_lat, a.longitude AS apt_lon "
        "FROM frequencies f JOIN airports a ON f.airport_id = a.id "
        "WHERE a.latitude BETWEEN ? AND ? AND a.longitude BETWEEN ? AND ?%1 AND ")
                      .arg(military);
    // With frequency_type present, "UPPER({type})" becomes "UPPER(f.frequency_type)". A condition
    // that uses {name} needs a nameColumn; the approach and departure condition has no {name} and
    // passes none.
    sql += QString(condition).replace(QStringLiteral("{type}"), QStringLiteral("f.") + typeColumn)
               .replace(QStringLiteral("{name}"), QStringLiteral("f.") + nameColumn);

    std::vector<std::pair<double, NearbyAtcFrequency>> found;
    for (const Row& row : db.query(sql, NearbySearch::betweenParams(LatLngBounds::around(centre, radiusNm)))) {
        const LatLng airport{row.real(QStringLiteral("apt_lat")), row.real(QStringLiteral("apt_lon"))};
        const double distance = Geodesy::distanceNm(centre, airport);
        // The rectangle reaches beyond the circle at its corners: for a radius of 100 NM a corner
        // lies about 141 NM out. An airport exactly at the radius stays in.
        if (distance > radiusNm) {
            continue;
        }
        found.emplace_back(distance, NearbyAtcFrequency{
                                         .frequency = FrequencyModel::fromMap(row),
                                         .airportDisplayId = row.optText(QStringLiteral("apt_display_id")).value_or(QString()),
                                         .airportName = row.optText(QStringLiteral("apt_name")).value_or(QString()),
                                         .airportDistanceNm = distance,
                                         .location = airport,
                                     });
    }
    // Only the distance is compared. Frequencies of one airport share the same distance, and
    // std::sort gives no fixed order among equals.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<NearbyAtcFrequency> result;
    result.reserve(static_cast<qsizetype>(found.size()));
    // Bound by non-const reference, so that std::move below really moves the frequency instead of
    // copying it.
    for (auto& [distance, frequency] : found) {
        result.append(std::move(frequency));
    }
    return result;
}

// placeholders(3, ",") gives "?,?,?", and a count of 0 gives an empty string.
QString placeholders(qsizetype count, const QString& separator)
{
    QStringList marks;
    marks.fill(QStringLiteral("?"), count);
    return marks.join(separator);
}

} // namespace

// The identifier is taken by value because the coroutine may be suspended at the co_await: the
// copy lives in its frame, where a reference could outlast the caller's string.
QCoro::Task<std::optional<AirportModel>> AirportLocalDataSourceImpl::getAirportById(QString id)
{
    Database* db = co_await m_helper.database();
    const QString key = id.toUpper();
    // The key is bound once for each mark. No order is given, so if one airport matches by id and
    // another by ICAO id, the database decides which one is returned.
    co_return RowModels::first<AirportModel>(*db, QStringLiteral("SELECT * FROM airports WHERE id = ? OR icao_id = ? LIMIT 1"), {key, key});
}

QCoro::Task<std::optional<AirportModel>> AirportLocalDataSourceImpl::getAirportByIcao(QString icaoId)
{
    Database* db = co_await m_helper.database();
    co_return RowModels::first<AirportModel>(*db, QStringLiteral("SELECT * FROM airports WHERE icao_id = ? LIMIT 1"), {icaoId.toUpper()});
}

QCoro::Task<QList<AirportModel>> AirportLocalDataSourceImpl::searchAirports(QString query)
{
    const QString table = QStringLiteral("airports");
    // The same list names the index looked up in memory and the one used by the SQL search below,
    // so a change here affects both.
    const QStringList columns{QStringLiteral("id"), QStringLiteral("icao_id"), QStringLiteral("name"), QStringLiteral("city")};
    const QString text = query.toUpper();
    Database* db = co_await m_helper.database();
    // The matches' records held in memory, when every one is held: reading fifty wide rows from
    // the file costs several times what finding them does.
    if (const std::shared_ptr<const AirportRecordStore> records = m_helper.helper().airportRecords(*db)) {
        // Each step of this route may come back empty: no index, no answer from it, or a match
        // whose record is not held. Any of these falls through to the search below, so nothing is
        // returned half complete.
        const auto index = m_helper.helper().searchIndex(TextSearchIndex::derivedKey(table, columns));
        if (index && *index) {
            if (const auto rowids = (*index)->firstMatches(text, TextSearchIndex::kSearchLimit)) {
                if (std::optional<QList<AirportModel>> held = records->byRowids(*rowids)) {
                    co_return std::move(*held);
                }
            }
        }
    }
    // The expressions follow the order of `columns`. The query text is already in capitals, so
    // name and city are upper-cased to meet it, while id and icao_id are given as stored.
    auto search = TextSearchIndex::search(m_helper, table, columns,
        {QStringLiteral("id"), QStringLiteral("icao_id"), QStringLiteral("UPPER(name)"), QStringLiteral("UPPER(city)")}, text);
    const std::vector<Row> rows = co_await std::move(search);
    co_return RowModels::of<AirportModel>(rows);
}

QCoro::Task<QList<AirportModel>> AirportLocalDataSourceImpl::getAirportsNearby(
    LatLng centre, double radiusNm, std::optional<int> limit)
{
    Database* db = co_await m_helper.database();
    // As Airport::distanceFrom measures it.
    const auto distance = [centre](LatLng position) { return Geodesy::distanceNm(position, centre); };
    // Both routes receive the same distance function, so that they measure alike whether or not
    // the records are in memory.
    if (const std::shared_ptr<const AirportRecordStore> records = m_helper.helper().airportRecords(*db)) {
        co_return records->nearest(centre, radiusNm, limit, distance);
    }
    co_return NearbySearch::find<AirportModel>(*db, QStringLiteral("airports"), centre, radiusNm, limit, distance);
}

QCoro::Task<QList<AirportModel>> AirportLocalDataSourceImpl::getIcaoAirportsInBounds(LatLngBounds bounds)
{
    Database* db = co_await m_helper.database();
    // An airport without an ICAO id may hold NULL or an empty text; both are left out.
    co_return RowModels::of<AirportModel>(NearbySearch::rowsInBounds(
        *db, QStringLiteral("airports"), bounds, QStringLiteral("icao_id IS NOT NULL AND icao_id != ''")));
}

// 1,200 identifiers with a size of 500 give batches of 500, 500 and 200; an empty list gives none.
// The size must be above zero, or the loop would never advance.
QList<QStringList> AirportLocalDataSourceImpl::batches(const QStringList& ids, int size)
{
    QList<QStringList> result;
    for (qsizetype start = 0; start < ids.size(); start += size) {
        result.append(ids.mid(start, size));
    }
    return result;
}

QCoro::Task<QHash<QString, LatLng>> AirportLocalDataSourceImpl::getAirportLocations(QSet<QString> ids)
{
    QHash<QString, LatLng> locations;
    // Returns before the database is even asked for.
    if (ids.isEmpty()) {
        co_return locations;
    }
    Database* db = co_await m_helper.database();
    for (const QStringList& batch : batches(QStringList(ids.begin(), ids.end()), kLocationBatchSize)) {
        const QString marks = placeholders(batch.size(), QStringLiteral(","));
        SqlParams params;
        params.reserve(static_cast<std::size_t>(batch.size()) * 2);
        // The marks appear in two IN lists, so the whole batch is bound twice in a row: for SFO
        // and LAX the SQL has "?,?" in each list and the parameters are SFO, LAX, SFO, LAX.
        for (int pass = 0; pass < 2; ++pass) {
            for (const QString& id : batch) {
                params.emplace_back(id.toUpper());
            }
        }
        const auto rows = db->query(
            QStringLiteral("SELECT id, icao_id, latitude, longitude FROM airports WHERE id IN (%1) OR icao_id IN (%1)").arg(marks),
            params);
        for (const Row& row : rows) {
            const LatLng position{row.real(QStringLiteral("latitude")), row.real(QStringLiteral("longitude"))};
            // The keys are the stored spellings, not the ones asked for: a caller who passed
            // "ksfo" finds the position under "KSFO". An airport met again in a later batch merely
            // overwrites its own entry.
            locations.insert(row.text(QStringLiteral("id")), position);
            const std::optional<QString> icao = row.optText(QStringLiteral("icao_id"));
            if (icao && !icao->isEmpty()) {
                locations.insert(*icao, position);
            }
        }
    }
    co_return locations;
}

QCoro::Task<QList<FrequencyModel>> AirportLocalDataSourceImpl::getFrequenciesForAirport(QString airportId)
{
    Database* db = co_await m_helper.database();
    // airport_id refers to the airport's id, as the join in frequenciesNearby shows, so an ICAO id
    // that differs from it finds nothing here. The same goes for the runways below.
    co_return RowModels::of<FrequencyModel>(db->query(
        QStringLiteral("SELECT * FROM frequencies WHERE airport_id = ? ORDER BY frequency_type, frequency"),
        {airportId.toUpper()}));
}

QCoro::Task<QList<RunwayModel>> AirportLocalDataSourceImpl::getRunwaysForAirport(QString airportId)
{
    Database* db = co_await m_helper.database();
    co_return RowModels::of<RunwayModel>(
        db->query(QStringLiteral("SELECT * FROM runways WHERE airport_id = ? ORDER BY length DESC"), {airportId.toUpper()}));
}

QCoro::Task<QList<NearbyAtcFrequency>> AirportLocalDataSourceImpl::getAtcFrequenciesNearby(LatLng centre, double radiusNm)
{
    Database* db = co_await m_helper.database();
    // IN compares whole values, so a type passes only when it equals one of these four, in upper
    // or lower case.
    co_return frequenciesNearby(
        *db, centre, radiusNm, QStringLiteral("UPPER({type}) IN ('APP', 'APPROACH', 'DEP', 'DEPARTURE')"));
}

QCoro::Task<QList<NearbyAtcFrequency>> AirportLocalDataSourceImpl::getCenterFrequenciesNearby(LatLng centre)
{
    Database* db = co_await m_helper.database();
    const QString nameColumn = db->columnExists(QStringLiteral("frequencies"), QStringLiteral("frequency_name"))
        ? QStringLiteral("frequency_name")
        : QStringLiteral("name");
    // Both frequency limits are included. The name must contain LOW in any case, so "Sector Low"
    // passes, while a center without a name is left out.
    co_return frequenciesNearby(*db, centre, 100.0,
        QStringLiteral("UPPER({type}) = 'CENTER' AND f.frequency BETWEEN 118 AND 137 "
                       "AND instr(UPPER(COALESCE({name}, '')), 'LOW') > 0"),
        nameColumn);
}

QCoro::Task<int> AirportLocalDataSourceImpl::getAirportCount()
{
    Database* db = co_await m_helper.database();
    const std::optional<Row> row = db->queryOne(QStringLiteral("SELECT COUNT(*) as count FROM airports"));
    // A missing row or a NULL count is reported as 0.
    co_return row ? static_cast<int>(row->optInteger(QStringLiteral("count")).value_or(0)) : 0;
}

} // namespace qm
