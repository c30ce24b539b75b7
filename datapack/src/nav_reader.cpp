/*
 * Turns four text sources into record lists, one static read per format, all built on the same
 * loop. SourceLines yields a line, SourceTokens splits it, the converted fields are checked, and a
 * record is appended in file order. A row that fails is reported to the caller's RowProblems and
 * skipped, so one bad row does not end the loop here. The navaid, fix and airway readers check the
 * format header before the first row; the station list has none and is matched as whole lines.
 */
#include "nav_reader.h"

#include "source_tokens.h"

#include <QRegularExpression>

namespace qm::datapack {

namespace {

// A lone "99" is the end marker of these formats. The readers skip it like a blank line and go on
// until the lines run out, so it is not counted as malformed.
bool isEnd(const SourceTokens& t) { return t.size() == 1 && t.at(0) == "99"; }

} // namespace

std::vector<NavaidRecord> NavReader::read(const QString& path, RowProblems& problems)
{
    SourceLines lines(path);
    readFormatHeader(lines, 810);
    std::vector<NavaidRecord> navaids;
    QByteArray line;
    while (lines.next(line)) {
        const SourceTokens t(line);
        if (t.size() == 0 || isEnd(t)) {
            continue;
        }
        const auto code = t.integer(0);
        const auto lat = t.number(1);
        const auto lon = t.number(2);
        const auto elevation = t.number(3);
        const auto frequency = t.number(4);
        const auto variation = t.number(6);
        // Nine tokens are the minimum because the name is whatever follows from token 8 and may
        // hold several words. This test must stay ahead of the dereferences below, which need the
        // optionals to hold values. Token 5, the range, is neither converted nor kept.
        if (!code || t.size() < 9 || !lat || !lon || !elevation || !frequency || !variation) {
            problems.malformed(lines, QStringLiteral("navaid row needs code, position, elevation, frequency, range, variation, identifier and name"));
            continue;
        }
        NavaidRecord n;
        // A continue inside this switch moves on to the next line of the file. Codes 4 to 9 are
        // dropped that way without a report, while an unlisted code is reported as malformed.
        switch (*code) {
        case 2: n.kind = NavaidKind::ndb; break;
        case 3: n.kind = NavaidKind::vor; break;
        case 12:
        case 13: n.kind = NavaidKind::dme; break;
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
        case 9: continue;
        default: problems.malformed(lines, QStringLiteral("unknown navaid row code %1").arg(*code)); continue;
        }
        n.position = {*lat, *lon};
        // A row that parses but gives an implausible position is tallied as left out, separately
        // from malformed rows.
        if (!plausiblePosition(n.position)) {
            problems.leftOut(QStringLiteral("navaids with bad coordinates"));
            continue;
        }
        n.elevationFeet = *elevation;
        // VHF aids are given in tens of kHz (11580 is 115.80 MHz); NDBs in kHz.
        n.frequency = n.kind == NavaidKind::ndb ? *frequency : *frequency / 100.0;
        n.slavedVariation = *variation;
        n.id = t.text(7);
        n.name = t.rest(8);
        // Keeps the record traceable to its row in the source file.
        n.line = lines.lineNumber();
        navaids.push_back(std::move(n));
    }
    return navaids;
}

std::vector<FixRecord> FixReader::read(const QString& path, RowProblems& problems)
{
    SourceLines lines(path);
    readFormatHeader(lines, 600);
    std::vector<FixRecord> fixes;
    QByteArray line;
    while (lines.next(line)) {
        const SourceTokens t(line);
        if (t.size() == 0 || isEnd(t)) {
            continue;
        }
        const auto lat = t.number(0);
        const auto lon = t.number(1);
        // The count is exact here: unlike a navaid name, a fix name is a single token, so a fourth
        // token makes the row malformed.
        if (t.size() != 3 || !lat || !lon) {
            problems.malformed(lines, QStringLiteral("fix row needs latitude, longitude and name"));
            continue;
        }
        const GeoPoint p{*lat, *lon};
        if (!plausiblePosition(p)) {
            problems.leftOut(QStringLiteral("fixes with bad coordinates"));
            continue;
        }
        fixes.push_back({t.text(2), p});
    }
    return fixes;
}

std::vector<AirwaySegmentRecord> AirwayReader::read(const QString& path, RowProblems& problems)
{
    SourceLines lines(path);
    readFormatHeader(lines, 640);
    std::vector<AirwaySegmentRecord> segments;
    QByteArray line;
    while (lines.next(line)) {
        const SourceTokens t(line);
        if (t.size() == 0 || isEnd(t)) {
            continue;
        }
        const auto lat1 = t.number(1);
        const auto lon1 = t.number(2);
        const auto lat2 = t.number(4);
        const auto lon2 = t.number(5);
        const auto level = t.integer(6);
        const auto base = t.integer(7);
        const auto top = t.integer(8);
        // The level is compared only after it is known to hold a value, as the tests run left to
        // right. Ten tokens are required because the names are read from token 9.
        if (t.size() != 10 || !lat1 || !lon1 || !lat2 || !lon2 || !level || (*level != 1 && *level != 2) || !base || !top) {
            problems.malformed(lines, QStringLiteral("airway row needs two fixes with positions, level 1 or 2, base, top and name"));
            continue;
        }
        AirwaySegmentRecord s;
        s.from = t.text(0);
        s.fromPosition = {*lat1, *lon1};
        s.to = t.text(3);
        s.toPosition = {*lat2, *lon2};
        if (!plausiblePosition(s.fromPosition) || !plausiblePosition(s.toPosition)) {
            problems.leftOut(QStringLiteral("airway segments with bad coordinates"));
            continue;
        }
        s.high = *level == 2;
        s.baseHundredsFeet = *base;
        s.topHundredsFeet = *top;
        // One record is filled once and pushed again for each name: "V25-V27" gives two segments
        // that differ only in name. Empty parts are skipped, so "V25-" gives one segment and a
        // bare "-" gives none.
        for (const QString& name : t.text(9).split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
            s.name = name;
            segments.push_back(s);
        }
    }
    return segments;
}

std::vector<QString> WeatherStationReader::read(const QString& path, RowProblems& problems)
{
    SourceLines lines(path);
    std::vector<QString> stations;
    QByteArray line;
    // Static, so the pattern is compiled once. It is anchored at both ends: "KSFO" passes, while
    // "ksfo" or a line with a second word is reported as malformed.
    static const QRegularExpression station(QStringLiteral("^[A-Z0-9]{3,4}$"));
    while (lines.next(line)) {
        const QString text = QString::fromLatin1(line.trimmed());
        if (text.isEmpty() || text.startsWith(QLatin1Char('#'))) {
            continue;
        }
        if (!station.match(text).hasMatch()) {
            problems.malformed(lines, QStringLiteral("station identifier expected"));
            continue;
        }
        stations.push_back(text);
    }
    return stations;
}

} // namespace qm::datapack
