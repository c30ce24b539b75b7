/*
 * Turns rows of procedures and procedure_waypoints into one ordered list of placed leg points. The
 * assemble methods normalise the ids, find the procedure rows they need, load their points in
 * flying order and hand them to resolvePositions, which places each point or leaves it out. What
 * could not be found is noted in the ProcedureAssembly on the way, so a partial route still comes
 * back. Approaches and whole SIDs or STARs lose repeated fixes before placing, so the first
 * mention of a fix decides its place and data. The table probes are filled on first use and then
 * reused, so an assembler does not notice tables or columns added later.
 */
#include "data/procedures/procedure_assembler.h"

#include "core/database/database.h"
#include "domain/procedures/course_reversal_geometry.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace qm {

namespace {

const QString kProcedures = QStringLiteral("procedures");
const QString kProcedureWaypoints = QStringLiteral("procedure_waypoints");

// Route types of an approach's missed-approach segments and of a SID's or STAR's common route.
bool isMissedApproachRouteType(const QString& routeType)
{
    return routeType == QLatin1String("M") || routeType == QLatin1String("Z");
}

// A position that can stand on a map. Latitude and longitude both 0 is what a missing position
// turns into in many exports; no US procedure fix lies there, so it counts as none.
std::optional<LatLng> usablePosition(LatLng p)
{
    // Only the pair 0/0 is refused: latitude 0 with longitude -80 still counts as a position.
    const bool valid = std::isfinite(p.latitude) && std::isfinite(p.longitude) && std::abs(p.latitude) <= 90.0
        && std::abs(p.longitude) <= 180.0 && !(p.latitude == 0.0 && p.longitude == 0.0);
    return valid ? std::optional<LatLng>(p) : std::nullopt;
}

std::optional<LatLng> usablePosition(const SqlValue& latitude, const SqlValue& longitude)
{
    // The type is checked before the value is read, so a column that holds no number gives no
    // position instead of reaching number().
    if (!latitude.isNumber() || !longitude.isNumber()) {
        return std::nullopt;
    }
    return usablePosition(LatLng{latitude.number(), longitude.number()});
}

// An empty fix identifier names nothing.
std::optional<QString> namedFix(const ProcedureWaypoint& point)
{
    if (point.fixId && !point.fixId->isEmpty()) {
        return point.fixId;
    }
    return std::nullopt;
}

bool isMissedApproachPoint(const ProcedureWaypoint& point)
{
    // A point without a description is treated as an empty text and so is never the
    // missed-approach point.
    return point.waypointDesc.value_or(QString()).startsWith(QLatin1Char('M'));
}

// A runway end answers a designator it equals, or one it extends by a side letter (28 → 28L),
// never by another digit (1 is not 18).
bool runwayEndMatches(const std::optional<QString>& endId, const QString& designator)
{
    // A missing end identifier becomes an empty text, which cannot start with a designator;
    // runwayCoordinates has already turned away empty designators, which would match here.
    const QString end = endId.value_or(QString());
    if (!end.startsWith(designator)) {
        return false;
    }
    // Equal length is tested first, so at() is only reached when a further character exists. The
    // match works one way: designator 28 accepts end 28L, but designator 28L does not accept end
    // 28.
    return end.size() == designator.size() || !end.at(designator.size()).isDigit();
}

std::vector<qint64> rowIds(const std::vector<Row>& rows)
{
    std::vector<qint64> ids;
    ids.reserve(rows.size());
    for (const Row& row : rows) {
        // A row that yields no id stands as 0, so the list keeps one entry per row and its
        // emptiness still tells the callers whether rows matched.
        ids.push_back(row.optLenientInteger(QStringLiteral("id")).value_or(0));
    }
    return ids;
}

// Keeps the first point of every fix (or, for a fix-less point, of every sequence number).
std::vector<ProcedureWaypoint> deduplicateWaypoints(const std::vector<ProcedureWaypoint>& points)
{
    std::vector<ProcedureWaypoint> unique;
    unique.reserve(points.size());
    std::unordered_set<QString> seen;
    for (const ProcedureWaypoint& point : points) {
        const std::optional<QString> fix = namedFix(point);
        const QString key = fix ? *fix : QStringLiteral("seq_%1").arg(point.sequence);
        // insert reports whether the key was new. A transition A, B followed by a final segment B,
        // C gives A, B, C, with B carrying the data of the transition's row.
        if (seen.insert(key).second) {
            unique.push_back(point);
        }
    }
    return unique;
}

void appendTo(std::vector<ProcedureWaypoint>& list, const std::vector<ProcedureWaypoint>& more)
{
    list.insert(list.end(), more.begin(), more.end());
}

} // namespace

QString ProcedureAssembler::normalizeAirportId(const QString& airportId)
{
    const QString id = airportId.toUpper().trimmed();
    // The length is measured after trimming; otherwise "sfo" with a blank on either side would
    // count as five characters and get no "K".
    if (id.size() == 3 && !id.startsWith(QLatin1Char('K'))) {
        return QLatin1Char('K') + id;
    }
    return id;
}

QString ProcedureAssembler::runwayAirportId(const QString& normalizedAirportId)
{
    return normalizedAirportId.startsWith(QLatin1Char('K')) ? normalizedAirportId.mid(1) : normalizedAirportId;
}

bool ProcedureAssembler::hasProcedureTables()
{
    // The assemble methods query both tables without further checks, so both must exist before
    // they go on.
    return m_db.tableExists(kProcedures) && m_db.tableExists(kProcedureWaypoints);
}

bool ProcedureAssembler::hasPositions(const QString& table, std::optional<bool>& probe)
{
    // The answer is stored in probe, not under the table's name, so a caller must pass the same
    // member for the same table each time. The columns are asked about only when the table exists.
    if (!probe) {
        probe = m_db.tableExists(table) && m_db.columnExists(table, QStringLiteral("latitude"))
            && m_db.columnExists(table, QStringLiteral("longitude"));
    }
    return *probe;
}

std::vector<Procedure> ProcedureAssembler::proceduresForAirport(const QString& airportId, ProcedureType type)
{
    if (!m_db.tableExists(kProcedures)) {
        return {};
    }
    const std::vector<Row> rows = m_db.query(
        QStringLiteral("SELECT * FROM procedures WHERE airport_id = ? AND procedure_type = ? "
                       "ORDER BY procedure_id, transition_id"),
        {normalizeAirportId(airportId), storedText(type)});
    std::vector<Procedure> procedures;
    procedures.reserve(rows.size());
    for (const Row& row : rows) {
        procedures.push_back(Procedure::fromMap(row));
    }
    return procedures;
}

bool ProcedureAssembler::hasProcedureData()
{
    // One row is enough to answer; counting them all would scan the table.
    return m_db.tableExists(kProcedures) && m_db.queryOne(QStringLiteral("SELECT 1 FROM procedures LIMIT 1")).has_value();
}

std::vector<ProcedureWaypoint> ProcedureAssembler::segmentPoints(qint64 procedureRowId)
{
    // procedure_waypoints.procedure_id holds the numeric id of a row in procedures, unlike
    // procedures.procedure_id, which is the procedure's own identifier.
    const std::vector<Row> rows = m_db.query(
        QStringLiteral("SELECT * FROM procedure_waypoints WHERE procedure_id = ? ORDER BY sequence"), {procedureRowId});
    std::vector<ProcedureWaypoint> points;
    points.reserve(rows.size());
    for (const Row& row : rows) {
        points.push_back(ProcedureWaypoint::fromMap(row));
    }
    return points;
}

std::vector<ProcedureWaypoint> ProcedureAssembler::pointsOfRows(const std::vector<qint64>& procedureRowIds)
{
    // The segments follow each other in the order of the ids given. Sequence numbers order the
    // points inside one segment only and are not compared across segments here.
    std::vector<ProcedureWaypoint> points;
    for (qint64 id : procedureRowIds) {
        appendTo(points, segmentPoints(id));
    }
    return points;
}

std::vector<qint64> ProcedureAssembler::transitionRowIds(const QString& airportId, const QString& procedureId,
    ProcedureType type, const QString& transitionId)
{
    // Only the transition is upper-cased here; the airport and procedure ids must arrive already
    // normalised, as the assemble methods pass them.
    return rowIds(m_db.query(QStringLiteral("SELECT id FROM procedures WHERE airport_id = ? AND procedure_id = ? "
                                            "AND procedure_type = ? AND transition_id = ? ORDER BY id"),
        {airportId, procedureId, storedText(type), transitionId.toUpper()}));
}

std::vector<qint64> ProcedureAssembler::commonRouteRowIds(const QString& airportId, const QString& procedureId,
    ProcedureType type)
{
    // Route types are one character; a database that stored them as numbers still matches.
    return rowIds(m_db.query(QStringLiteral("SELECT id FROM procedures WHERE airport_id = ? AND procedure_id = ? "
                                            "AND procedure_type = ? AND route_type IN ('2', '5', 2, 5) ORDER BY id"),
        {airportId, procedureId, storedText(type)}));
}

ProcedureAssembly ProcedureAssembler::assembleApproach(const QString& airportId, const QString& procedureId,
    const std::optional<QString>& transitionId, bool includeMissed, bool includeProcedureTurn)
{
    ProcedureAssembly assembly;
    if (!hasProcedureTables()) {
        return assembly;
    }
    const QString airport = normalizeAirportId(airportId);
    const QString procedure = procedureId.toUpper();

    std::vector<ProcedureWaypoint> points;
    // An empty id means no transition. Used in the query, it would match the final-segment rows
    // that store an empty transition_id and load them twice.
    if (transitionId && !transitionId->isEmpty()) {
        const std::vector<qint64> ids = transitionRowIds(airport, procedure, ProcedureType::approach, *transitionId);
        // A missing transition is noted but does not stop the build: the final segments still
        // load, and procedureFound can still turn true through them.
        if (ids.empty()) {
            assembly.missingTransitions.append(transitionId->toUpper());
        }
        assembly.procedureFound = !ids.empty();
        points = pointsOfRows(ids);
    }

    const std::vector<Row> finalRows = m_db.query(
        QStringLiteral("SELECT * FROM procedures WHERE airport_id = ? AND procedure_id = ? AND procedure_type = ? "
                       "AND (transition_id IS NULL OR transition_id = '') ORDER BY id"),
        {airport, procedure, storedText(ProcedureType::approach)});
    assembly.procedureFound = assembly.procedureFound || !finalRows.empty();
    std::vector<ProcedureWaypoint> main;
    std::vector<ProcedureWaypoint> missed;
    for (const Row& row : finalRows) {
        const qint64 id = row.optLenientInteger(QStringLiteral("id")).value_or(0);
        // A row without a route type counts as a final segment. Missed-approach rows are collected
        // apart, or not read at all when the caller does not want them.
        if (!isMissedApproachRouteType(row.optTextForm(QStringLiteral("route_type")).value_or(QString()))) {
            appendTo(main, segmentPoints(id));
        } else if (includeMissed) {
            appendTo(missed, segmentPoints(id));
        }
    }
    // Several rows can share the final part, so their points are merged by sequence: 10, 30 from
    // one row and 20 from another give 10, 20, 30. The stable sort keeps id order among equal
    // numbers. The missed approach is sorted by itself, so a low number there cannot move a leg
    // ahead of the final segment.
    const auto bySequence = [](const ProcedureWaypoint& a, const ProcedureWaypoint& b) { return a.sequence < b.sequence; };
    std::stable_sort(main.begin(), main.end(), bySequence);
    std::stable_sort(missed.begin(), missed.end(), bySequence);
    appendTo(points, main);
    appendTo(points, missed);

    if (!includeMissed) {
        // The cut comes before placing, because a missed-approach point dropped for want of a
        // position could no longer mark the end. The point itself stays, hence the + 1; if no
        // point is marked, the whole list stays.
        const auto missedApproachPoint = std::find_if(points.begin(), points.end(), isMissedApproachPoint);
        if (missedApproachPoint != points.end()) {
            points.erase(missedApproachPoint + 1, points.end());
        }
    }

    // The true keeps a missed-approach point that has no fix, so the list can hold a point without
    // a location, and code that reads it must check.
    std::vector<ProcedureWaypoint> resolved =
        resolvePositions(deduplicateWaypoints(points), runwayAirportId(airport), true, assembly);
    // This runs on the placed list, so the inserted points go through neither deduplication nor
    // lookup. A list of fewer than two points is left as it is.
    if (includeProcedureTurn && resolved.size() >= 2) {
        resolved = CourseReversalGeometry::insertProcedureTurnWaypoints(resolved);
    }
    assembly.waypoints = std::move(resolved);
    return assembly;
}

ProcedureAssembly ProcedureAssembler::assembleSidStar(const QString& airportId, const QString& procedureId,
    ProcedureType type, const std::optional<QString>& transitionId, const std::optional<QString>& runwayTransitionId)
{
    ProcedureAssembly assembly;
    if (!hasProcedureTables()) {
        return assembly;
    }
    const QString airport = normalizeAirportId(airportId);
    const QString procedure = procedureId.toUpper();

    // One piece of the procedure: a named transition, or the common route when none is named.
    const auto segment = [&](const std::optional<QString>& transition) {
        // Any piece with rows is enough to set procedureFound. An empty transition id is queried
        // like any other but not reported as missing when nothing matches.
        const std::vector<qint64> ids = transition ? transitionRowIds(airport, procedure, type, *transition)
                                                   : commonRouteRowIds(airport, procedure, type);
        assembly.procedureFound = assembly.procedureFound || !ids.empty();
        if (transition && ids.empty() && !transition->isEmpty()) {
            assembly.missingTransitions.append(transition->toUpper());
        }
        return pointsOfRows(ids);
    };

    // Every type other than sid takes the STAR order. first and last merely refer to the
    // parameters, so they add no copies.
    const bool isSid = type == ProcedureType::sid;
    const std::optional<QString>& first = isSid ? runwayTransitionId : transitionId;
    const std::optional<QString>& last = isSid ? transitionId : runwayTransitionId;
    std::vector<ProcedureWaypoint> points;
    // An absent id has to be skipped, because segment reads nullopt as a request for the common
    // route and would fetch it again.
    if (first) {
        appendTo(points, segment(first));
    }
    // The common route is always asked for, and its absence adds nothing to missingTransitions.
    appendTo(points, segment(std::nullopt));
    if (last) {
        appendTo(points, segment(last));
    }

    assembly.waypoints = resolvePositions(deduplicateWaypoints(points), runwayAirportId(airport), false, assembly);
    return assembly;
}

ProcedureAssembly ProcedureAssembler::assembleRunwayTransition(const QString& airportId, const QString& procedureId,
    ProcedureType type, const QString& runwayTransitionId)
{
    ProcedureAssembly assembly;
    if (!hasProcedureTables()) {
        return assembly;
    }
    const QString airport = normalizeAirportId(airportId);
    const std::vector<qint64> ids = transitionRowIds(airport, procedureId.toUpper(), type, runwayTransitionId);
    // Here procedureFound speaks for this one transition: a procedure that exists without it is
    // still reported as not found.
    assembly.procedureFound = !ids.empty();
    if (ids.empty() && !runwayTransitionId.isEmpty()) {
        assembly.missingTransitions.append(runwayTransitionId.toUpper());
    }
    assembly.waypoints = resolvePositions(pointsOfRows(ids), runwayAirportId(airport), false, assembly);
    return assembly;
}

std::vector<ProcedureWaypoint> ProcedureAssembler::resolvePositions(const std::vector<ProcedureWaypoint>& points,
    const QString& runwayAirportId, bool keepFixlessMissedPoint, ProcedureAssembly& assembly)
{
    std::vector<ProcedureWaypoint> resolved;
    resolved.reserve(points.size());
    for (ProcedureWaypoint point : points) {
        // A stored position that cannot be used, such as 0/0, is cleared first, so the point goes
        // through the lookup as if it had none.
        point.location = point.location ? usablePosition(*point.location) : std::nullopt;
        if (point.location) {
            resolved.push_back(std::move(point));
            continue;
        }
        const std::optional<QString> fix = namedFix(point);
        if (!fix) {
            // Legs without a fix (climb to an altitude, fly a heading) have nowhere to stand on
            // the map; only the missed-approach point is kept, as the approach's end.
            if (keepFixlessMissedPoint && isMissedApproachPoint(point)) {
                resolved.push_back(std::move(point));
            }
            continue;
        }
        // A point that finds no position is left out of the route. Its fix is named once, however
        // many points share it.
        point.location = lookupWaypointCoordinates(*fix, runwayAirportId);
        if (point.location) {
            resolved.push_back(std::move(point));
        } else if (!assembly.unresolvedFixIds.contains(*fix)) {
            assembly.unresolvedFixIds.append(*fix);
        }
    }
    return resolved;
}

std::optional<LatLng> ProcedureAssembler::lookupWaypointCoordinates(const QString& fixId, const QString& runwayAirportId)
{
    // "RW28L" is searched as runway end 28L. If that gives nothing, the full identifier still goes
    // through the later sources. The first usable position wins, so a navaid comes before a fix of
    // the same name.
    if (fixId.startsWith(QLatin1String("RW"))) {
        if (auto position = runwayCoordinates(runwayAirportId, fixId.mid(2))) {
            return position;
        }
    }
    if (hasPositions(QStringLiteral("navaids"), m_hasNavaids)) {
        if (auto position = coordinatesById(QStringLiteral("navaids"), fixId)) {
            return position;
        }
    }
    if (hasPositions(QStringLiteral("fixes"), m_hasFixes)) {
        if (auto position = coordinatesById(QStringLiteral("fixes"), fixId)) {
            return position;
        }
    }
    if (hasPositions(kProcedureWaypoints, m_hasStoredPositions)) {
        return coordinatesFromOtherProcedures(fixId);
    }
    return std::nullopt;
}

std::optional<LatLng> ProcedureAssembler::runwayCoordinates(const QString& runwayAirportId, const QString& designator)
{
    if (designator.isEmpty()) {
        return std::nullopt;
    }
    if (!m_hasRunwayEnds) {
        // Older files keep runways without end positions; such a table cannot answer.
        const QString runways = QStringLiteral("runways");
        // The first missing table or column turns the answer false, and && then skips the
        // remaining questions.
        m_hasRunwayEnds = m_db.tableExists(runways);
        for (const char* column : {"airport_id", "base_end_id", "base_latitude", "base_longitude", "reciprocal_end_id",
                 "reciprocal_latitude", "reciprocal_longitude"}) {
            m_hasRunwayEnds = *m_hasRunwayEnds && m_db.columnExists(runways, QString::fromLatin1(column));
        }
    }
    if (!*m_hasRunwayEnds) {
        return std::nullopt;
    }
    const std::vector<Row> rows =
        m_db.query(QStringLiteral("SELECT base_end_id, base_latitude, base_longitude, reciprocal_end_id, "
                                  "reciprocal_latitude, reciprocal_longitude FROM runways WHERE airport_id = ?"),
            {runwayAirportId});
    // Each row describes both ends of a runway, told apart by the column prefix. A matching end
    // without a usable position does not stop the search: for designator 28, an unplaced 28L
    // leaves 28R to answer.
    for (const Row& row : rows) {
        for (const char* end : {"base", "reciprocal"}) {
            const QString prefix = QString::fromLatin1(end);
            if (!runwayEndMatches(row.optTextForm(prefix + QLatin1String("_end_id")), designator)) {
                continue;
            }
            if (auto position = usablePosition(row.value(prefix + QLatin1String("_latitude")),
                    row.value(prefix + QLatin1String("_longitude")))) {
                return position;
            }
        }
    }
    return std::nullopt;
}

std::optional<LatLng> ProcedureAssembler::coordinatesById(const QString& table, const QString& id)
{
    // table is one of our own constants, never outside input.
    const std::optional<Row> row =
        m_db.queryOne(QStringLiteral("SELECT latitude, longitude FROM %1 WHERE id = ? LIMIT 1").arg(table), {id});
    if (!row) {
        return std::nullopt;
    }
    return usablePosition(row->value(QStringLiteral("latitude")), row->value(QStringLiteral("longitude")));
}

std::optional<LatLng> ProcedureAssembler::coordinatesFromOtherProcedures(const QString& fixId)
{
    // Only rows that can answer: a placeholder row of the same fix must not hide a good one.
    const std::optional<Row> row = m_db.queryOne(
        QStringLiteral("SELECT latitude, longitude FROM procedure_waypoints WHERE fix_id = ? "
                       "AND typeof(latitude) IN ('integer', 'real') AND typeof(longitude) IN ('integer', 'real') "
                       "AND NOT (latitude = 0 AND longitude = 0) "
                       "AND latitude BETWEEN -90 AND 90 AND longitude BETWEEN -180 AND 180 LIMIT 1"),
        {fixId});
    if (!row) {
        return std::nullopt;
    }
    return usablePosition(row->value(QStringLiteral("latitude")), row->value(QStringLiteral("longitude")));
}

} // namespace qm
