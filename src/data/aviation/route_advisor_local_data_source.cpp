/*
 * Suggests routes between two airports from the preferred and coded departure route tables,
 * counting routes listed for neighbouring airports too. getSuggestedRoutes turns each end into a
 * list of identifier forms with nearbyForms, collectRoutes matches the two lists against origin
 * and destination, and the result is sorted with routes between the asked airports in front. The
 * route tables and the airports table may each be absent: they are tested for before being read,
 * so a missing one narrows the answer and raises no error.
 */
#include "data/aviation/route_advisor_local_data_source.h"

#include "data/aviation/aviation_query_indexes.h"
#include "data/aviation/database_helper.h"

#include <algorithm>

namespace qm {
namespace {

// collectRoutes writes these two names out again in its SQL, so a renamed table has to change
// there as well.
const QString kPreferred = QStringLiteral("preferred_routes");
const QString kCoded = QStringLiteral("coded_departure_routes");

void appendOnce(QStringList& list, const QString& value)
{
    if (!list.contains(value)) {
        list.append(value);
    }
}

// The identifier forms of the airport, then the ids and ICAO ids of the airports within about R
// of its position that appear in a route table, nearest first (at most 60 airports).
QStringList nearbyForms(Database& db, const QString& id, LatLng position, double radiusNm)
{
    QStringList forms = RouteAdvisorLocalDataSourceImpl::idForms(id);
    if (!db.tableExists(QStringLiteral("airports"))) {
        return forms;
    }
    QStringList endpoints;
    for (const QString& table : {kPreferred, kCoded}) {
        if (db.tableExists(table)) {
            // Table names from the fixed pair above.
            endpoints.append(QStringLiteral("SELECT origin FROM ") + table);
            endpoints.append(QStringLiteral("SELECT destination FROM ") + table);
        }
    }
    if (endpoints.isEmpty()) {
        return forms;
    }
    // UNION drops airports repeated across the columns and tables. The text goes into the
    // statement twice but holds no marks, so it does not disturb the parameter order.
    const QString routeAirports = endpoints.join(QStringLiteral(" UNION "));
    // With 60 nautical miles to a degree of latitude, radius 30 gives 0.5 degrees up and down and
    // 0.75 to each side. The radius itself is not tested later, so airports in the box's corners
    // count too.
    const double halfHeight = radiusNm / 60.0;
    // Fixed factors: 1.5 widens the box in longitude and 0.8 weighs longitude differences, the
    // same at every latitude.
    const double halfWidth = 1.5 * radiusNm / 60.0;
    const double south = position.latitude - halfHeight;
    const double north = position.latitude + halfHeight;
    const double west = position.longitude - halfWidth;
    const double east = position.longitude + halfWidth;
    // Through the airports' R*Tree when the file has one (it may offer a row just outside the
    // box, which the exact test drops). Equal distances in id order, whichever way.
    const QString tree = AviationQueryIndexes::spatialTreeTable(QStringLiteral("airports"));
    const bool useTree = db.tableExists(tree);
    const QString from = useTree ? QStringLiteral("airports_rtree AS r CROSS JOIN airports AS a ON a.rowid = r.id") : QStringLiteral("airports AS a");
    SqlParams params;
    if (useTree) {
        params = {north, south, east, west};
    }
    // BETWEEN takes south, north, west, east; the position's latitude and longitude then go in
    // twice each, once for either factor of the squares in ORDER BY.
    for (const double value : {south, north, west, east, position.latitude, position.latitude, position.longitude, position.longitude}) {
        params.emplace_back(value);
    }
    // Squared weighted degrees are enough for ordering: 0.5 degrees north scores 0.25, while 0.5
    // degrees east scores 0.4 * 0.4 = 0.16 and comes first.
    const auto rows = db.query(
        QStringLiteral("SELECT a.id AS id, a.icao_id AS icao_id FROM %2 WHERE %3a.latitude BETWEEN ? AND ? AND a.longitude BETWEEN ? AND ? "
                       "AND (a.id IN (%1) OR a.icao_id IN (%1)) "
                       "ORDER BY (a.latitude - ?) * (a.latitude - ?) + ((a.longitude - ?) * 0.8) * ((a.longitude - ?) * 0.8), a.id "
                       "LIMIT 60")
            .arg(routeAirports, from,
                useTree ? QStringLiteral("r.min_lat <= ? AND r.max_lat >= ? AND r.min_lon <= ? AND r.max_lon >= ? AND ") : QString()),
        params);
    for (const Row& row : rows) {
        for (const QString& column : {QStringLiteral("id"), QStringLiteral("icao_id")}) {
            const std::optional<QString> value = row.optTextForm(column);
            if (!value) {
                continue;
            }
            // Trimmed and upper-cased as idForms does, so appendOnce recognises a form already
            // listed, such as the asked airport's own.
            const QString form = value->trimmed().toUpper();
            if (!form.isEmpty()) {
                appendOnce(forms, form);
            }
        }
    }
    return forms;
}

QString textOrEmpty(const Row& row, const QString& column) { return row.optText(column).value_or(QString()); }

// A count of 3 gives "?, ?, ?". idForms returns at least one form, so neither list is empty; two
// own forms plus two ids for each of 60 airports make at most 122 marks per end.
QString inList(qsizetype count)
{
    QStringList marks;
    marks.fill(QStringLiteral("?"), count);
    return marks.join(QStringLiteral(", "));
}

QList<SuggestedRoute> collectRoutes(Database& db, const QStringList& origins, const QStringList& destinations)
{
    QList<SuggestedRoute> routes;
    // One parameter list serves both tables, as both statements use the same condition: origins
    // first, then destinations.
    SqlParams params;
    for (const QString& form : origins) {
        params.emplace_back(form);
    }
    for (const QString& form : destinations) {
        params.emplace_back(form);
    }
    const QString condition =
        QStringLiteral("WHERE origin IN (%1) AND destination IN (%2)").arg(inList(origins.size()), inList(destinations.size()));
    if (db.tableExists(kPreferred)) {
        for (const Row& row : db.query(QStringLiteral("SELECT * FROM preferred_routes %1 ORDER BY type, route_no").arg(condition), params)) {
            const QString type = textOrEmpty(row, QStringLiteral("type"));
            routes.append(SuggestedRoute{
                .source = type == QStringLiteral("TEC") ? SuggestedRouteSource::tec : SuggestedRouteSource::preferred,
                .route = textOrEmpty(row, QStringLiteral("route_string")),
                .type = type,
                .altitude = row.optText(QStringLiteral("altitude")),
                .aircraft = row.optText(QStringLiteral("aircraft")),
                .hours = row.optText(QStringLiteral("hours")),
                .direction = row.optText(QStringLiteral("direction")),
                .designator = row.optText(QStringLiteral("designator")),
                .rcode = std::nullopt,
                .coordRequired = false,
                .origin = textOrEmpty(row, QStringLiteral("origin")),
                .destination = textOrEmpty(row, QStringLiteral("destination")),
            });
        }
    }
    if (db.tableExists(kCoded)) {
        for (const Row& row : db.query(QStringLiteral("SELECT * FROM coded_departure_routes %1 ORDER BY rcode").arg(condition), params)) {
            // Only the exact text Y sets coordRequired; NULL, a number or a lower-case y leaves it
            // false.
            const SqlValue coordination = row.value(QStringLiteral("coord_required"));
            routes.append(SuggestedRoute{
                .source = SuggestedRouteSource::cdr,
                .route = textOrEmpty(row, QStringLiteral("route_string")),
                .type = QStringLiteral("CDR"),
                .rcode = row.optText(QStringLiteral("rcode")),
                .coordRequired = coordination.isText() && coordination.text() == QStringLiteral("Y"),
                .origin = textOrEmpty(row, QStringLiteral("origin")),
                .destination = textOrEmpty(row, QStringLiteral("destination")),
            });
        }
    }
    return routes;
}

} // namespace

// KJFK gives KJFK and JFK, jfk gives JFK and KJFK, and 1B9 stays alone because of its digit. An
// empty id still gives one empty form.
QStringList RouteAdvisorLocalDataSourceImpl::idForms(const QString& id)
{
    const QString t = id.trimmed().toUpper();
    QStringList forms{t};
    if (t.size() == 4 && t.startsWith(QLatin1Char('K'))) {
        appendOnce(forms, t.mid(1));
    }
    if (t.size() == 3 &&
        std::all_of(t.begin(), t.end(), [](QChar c) { return c >= QLatin1Char('A') && c <= QLatin1Char('Z'); })) {
        appendOnce(forms, QLatin1Char('K') + t);
    }
    return forms;
}

QCoro::Task<QList<SuggestedRoute>> RouteAdvisorLocalDataSourceImpl::getSuggestedRoutes(
    QString originId, QString destinationId, LatLng originPosition, LatLng destinationPosition)
{
    Database* db = co_await m_helper.database();
    QList<SuggestedRoute> routes;
    // The wider search runs only when the first finds nothing, and it widens both ends together.
    for (const double radiusNm : {30.0, 60.0}) {
        routes = collectRoutes(*db, nearbyForms(*db, originId, originPosition, radiusNm),
            nearbyForms(*db, destinationId, destinationPosition, radiusNm));
        if (!routes.isEmpty()) {
            break;
        }
    }
    // A route is exact only when both its ends are forms of the asked airports; a neighbour at
    // either end makes it inexact.
    const QStringList exactOrigins = idForms(originId);
    const QStringList exactDestinations = idForms(destinationId);
    const auto isExact = [&](const SuggestedRoute& route) {
        return exactOrigins.contains(route.origin) && exactDestinations.contains(route.destination);
    };
    // Exactness outranks type: an exact TEC route precedes a neighbour's CDR, though CDR sorts
    // before TEC. Ties keep the order collectRoutes gave, by route_no or rcode.
    std::stable_sort(routes.begin(), routes.end(), [&](const SuggestedRoute& a, const SuggestedRoute& b) {
        const bool exactA = isExact(a);
        const bool exactB = isExact(b);
        if (exactA != exactB) {
            return exactA;
        }
        return a.type < b.type;
    });
    co_return routes;
}

QCoro::Task<bool> RouteAdvisorLocalDataSourceImpl::hasRouteData()
{
    Database* db = co_await m_helper.database();
    // Existence is enough: a table without rows still answers true.
    co_return db->tableExists(kPreferred) || db->tableExists(kCoded);
}

} // namespace qm
