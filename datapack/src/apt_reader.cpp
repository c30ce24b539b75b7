/*
 * Turns the rows of an airport file into airport records, one line at a time. The reader takes the
 * format header first, then hands each line to a parser that keeps one airport open: a header row
 * opens it, later rows add runways, a tower position and frequencies to it, and the next header,
 * an end row or the end of the file closes it. Closing is where an airport is checked for a
 * position and for a repeated identifier and shown to the caller's filter. Bad rows are reported
 * to the shared problem counter, either as malformed or as left out.
 */
#include "apt_reader.h"

#include "source_tokens.h"

#include <QSet>

namespace qm::datapack {

namespace {

// Reads a latitude and the longitude in the field after it. It tests only that both are numbers;
// whether they make sense on the globe is left to plausiblePosition() in the callers.
std::optional<GeoPoint> point(const SourceTokens& t, qsizetype latIndex)
{
    const auto lat = t.number(latIndex);
    const auto lon = t.number(latIndex + 1);
    if (!lat || !lon) {
        return std::nullopt;
    }
    return GeoPoint{*lat, *lon};
}

// An empty result means the row is no frequency, and row() then skips it without reporting a
// problem.
std::optional<FrequencyKind> frequencyKind(int code)
{
    switch (code) {
    case 50: return FrequencyKind::atis;
    case 51: return FrequencyKind::unicom;
    case 52: return FrequencyKind::clearance;
    case 53: return FrequencyKind::ground;
    case 54: return FrequencyKind::tower;
    case 55: return FrequencyKind::approach;
    case 56: return FrequencyKind::departure;
    default: return std::nullopt;
    }
}

// Holds references to the line source, the problem counter and the filter, so these must outlive
// the parser. An empty m_current means that no airport is open.
class AptParse {
public:
    AptParse(SourceLines& lines, RowProblems& problems, const std::function<bool(const AirportRecord&)>& keep)
        : m_lines(lines), m_problems(problems), m_keep(keep)
    {
    }

    void row(const QByteArray& line)
    {
        const SourceTokens t(line);
        if (t.size() == 0) {
            return;
        }
        const std::optional<int> code = t.integer(0);
        // A row code that is not a number is reported, while a number with no case below is a kind
        // of row this reader does not use and passes silently.
        if (!code) {
            m_problems.malformed(m_lines, QStringLiteral("row code is not a number"));
            return;
        }
        switch (*code) {
        case 1: header(t, AirportKind::land); break;
        case 16: header(t, AirportKind::seaplaneBase); break;
        case 17: header(t, AirportKind::heliport); break;
        case 99: finish(); break;
        case 100: landRunway(t); break;
        case 101: waterRunway(t); break;
        case 102: helipad(t); break;
        case 14: towerViewpoint(t); break;
        default:
            if (const auto kind = frequencyKind(*code)) {
                frequency(t, *kind);
            }
            break;
        }
    }

    // Closes the open airport, and does nothing when there is none, so it can follow an end row or
    // another finish() without harm. An airport without a position is dropped before its
    // identifier is recorded, so a later one of the same identifier can still be taken.
    void finish()
    {
        if (m_current) {
            if (!m_current->position()) {
                m_problems.leftOut(QStringLiteral("airports without a position"));
            } else if (m_seen.contains(m_current->id)) {
                m_problems.leftOut(QStringLiteral("duplicate airports"));
            } else {
                // Recorded before the filter is asked: a repeat of an airport the filter refused
                // counts as a duplicate and is not offered again.
                m_seen.insert(m_current->id);
                if (!m_keep || m_keep(*m_current)) {
                    m_airports.push_back(std::move(*m_current));
                }
            }
        }
        // Needed after the move too, since a moved-from optional still holds a value and would be
        // taken for an open airport.
        m_current.reset();
    }

    // Empties the parser's list, so call it once, after the last finish().
    std::vector<AirportRecord> take() { return std::move(m_airports); }

private:
    void header(const SourceTokens& t, AirportKind kind)
    {
        // The previous airport is closed before this row is checked. A malformed header therefore
        // leaves no airport open, and its rows are not added to the airport before it.
        finish();
        const auto elevation = t.number(1);
        if (t.size() < 5 || !elevation || t.at(4).isEmpty()) {
            m_problems.malformed(m_lines, QStringLiteral("airport header needs elevation, flags and identifier"));
            return;
        }
        AirportRecord a;
        a.id = t.text(4);
        a.name = t.rest(5);
        // Closed airports keep their row with "[X]" before the name.
        if (a.name.startsWith(QLatin1String("[X]"))) {
            a.closed = true;
            a.name = a.name.mid(3).trimmed();
            if (a.name.startsWith(QLatin1String("CLOSED "))) {
                a.name = a.name.mid(7);
            }
        }
        a.kind = kind;
        a.elevationFeet = *elevation;
        a.line = m_lines.lineNumber();
        m_current = std::move(a);
    }

    // Row handlers call this before they touch m_current, which may be empty.
    bool inAirport()
    {
        if (!m_current) {
            m_problems.malformed(m_lines, QStringLiteral("row outside an airport"));
            return false;
        }
        return true;
    }

    // A runway row with a bad number is malformed; one with numbers that make no sense is the
    // source's error and only counted.
    bool plausibleEnds(const RunwayRecord& r)
    {
        if (!plausiblePosition(r.base.position) || (r.reciprocal && !plausiblePosition(r.reciprocal->position))) {
            m_problems.leftOut(QStringLiteral("runways with bad coordinates"));
            return false;
        }
        // Exact equality is meant for a position given twice; very short runways are caught later,
        // when their length is computed. A helipad has no second end and passes.
        if (r.reciprocal && r.reciprocal->position.latitude == r.base.position.latitude &&
            r.reciprocal->position.longitude == r.base.position.longitude) {
            m_problems.leftOut(QStringLiteral("runways of zero length"));
            return false;
        }
        return true;
    }

    void landRunway(const SourceTokens& t)
    {
        if (!inAirport()) {
            return;
        }
        const auto width = t.number(1);
        const auto surface = t.integer(2);
        const auto edge = t.integer(6);
        // The two ends are laid out alike, nine fields apart: designations in fields 8 and 17,
        // latitudes in 9 and 18, longitudes in 10 and 19.
        const auto first = point(t, 9);
        const auto second = point(t, 18);
        if (t.size() < 26 || !width || !surface || !edge || !first || !second) {
            m_problems.malformed(m_lines, QStringLiteral("land runway row needs 26 fields"));
            return;
        }
        RunwayRecord r;
        r.kind = RunwayKind::land;
        r.widthMeters = *width;
        r.surfaceCode = *surface;
        r.edgeLightCode = *edge;
        r.base = {t.text(8), *first};
        r.reciprocal = RunwayEnd{t.text(17), *second};
        if (plausibleEnds(r)) {
            m_current->runways.push_back(r);
        }
    }

    void waterRunway(const SourceTokens& t)
    {
        if (!inAirport()) {
            return;
        }
        const auto width = t.number(1);
        const auto first = point(t, 4);
        const auto second = point(t, 7);
        if (t.size() < 9 || !width || !first || !second) {
            m_problems.malformed(m_lines, QStringLiteral("water runway row needs 9 fields"));
            return;
        }
        RunwayRecord r;
        r.kind = RunwayKind::water;
        r.widthMeters = *width;
        // The row has no surface field of its own, so the code that the dataset's surface table
        // names WATER is set here.
        r.surfaceCode = 13;
        r.base = {t.text(3), *first};
        r.reciprocal = RunwayEnd{t.text(6), *second};
        if (plausibleEnds(r)) {
            m_current->runways.push_back(r);
        }
    }

    // A pad has one position and no reciprocal end, so its length and heading are taken from the
    // row and cannot be derived from two ends as for a runway.
    void helipad(const SourceTokens& t)
    {
        if (!inAirport()) {
            return;
        }
        const auto position = point(t, 2);
        const auto heading = t.number(4);
        const auto length = t.number(5);
        const auto width = t.number(6);
        const auto surface = t.integer(7);
        const auto edge = t.integer(11);
        if (t.size() < 12 || !position || !heading || !length || !width || !surface || !edge) {
            m_problems.malformed(m_lines, QStringLiteral("helipad row needs 12 fields"));
            return;
        }
        RunwayRecord r;
        r.kind = RunwayKind::helipad;
        r.base = {t.text(1), *position};
        r.widthMeters = *width;
        r.helipadLengthMeters = *length;
        r.helipadHeading = *heading;
        r.surfaceCode = *surface;
        r.edgeLightCode = *edge;
        if (plausibleEnds(r)) {
            m_current->runways.push_back(r);
        }
    }

    void towerViewpoint(const SourceTokens& t)
    {
        if (!inAirport()) {
            return;
        }
        const auto position = point(t, 1);
        if (!position) {
            m_problems.malformed(m_lines, QStringLiteral("tower viewpoint row needs a position"));
            return;
        }
        // A position off the globe is dropped without a report and the airport stays; a later good
        // row replaces an earlier one.
        if (plausiblePosition(*position)) {
            m_current->towerPosition = position;
        }
    }

    void frequency(const SourceTokens& t, FrequencyKind kind)
    {
        if (!inAirport()) {
            return;
        }
        const auto tens = t.integer(1);
        if (!tens) {
            m_problems.malformed(m_lines, QStringLiteral("frequency row needs the frequency in tens of kHz"));
            return;
        }
        // Airband voice frequencies only; anything else is the source's error.
        const double mhz = *tens / 100.0;
        if (mhz < 118.0 || mhz >= 137.0) {
            m_problems.leftOut(QStringLiteral("frequencies outside the airband"));
            return;
        }
        m_current->frequencies.push_back({kind, mhz, t.rest(2)});
    }

    SourceLines& m_lines;
    RowProblems& m_problems;
    const std::function<bool(const AirportRecord&)>& m_keep;
    std::optional<AirportRecord> m_current;
    std::vector<AirportRecord> m_airports;
    QSet<QString> m_seen;
};

} // namespace

AptReader::Result AptReader::read(const QString& path, RowProblems& problems, const std::function<bool(const AirportRecord&)>& keep)
{
    SourceLines lines(path);
    Result result;
    result.copyright = readFormatHeader(lines, 1000);
    AptParse parse(lines, problems, keep);
    QByteArray line;
    while (lines.next(line)) {
        parse.row(line);
    }
    // Closes the last airport when the file ends without an end row; after one it does nothing.
    parse.finish();
    result.airports = parse.take();
    return result;
}

} // namespace qm::datapack
