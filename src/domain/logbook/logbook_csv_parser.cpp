/*
 * Turns the text of a logbook file into ImportedFlight records, from either a file with marked
 * aircraft and flights tables or a plain table under one header row. parse splits the text into
 * records and picks the layout from markers in the first few of them. Both layouts end in
 * parseFlightRows, which finds columns by header name, so their order in the file does not matter.
 * A row that cannot be used adds a warning and a skip count, and the import goes on. Cells are
 * views into the input and the record table, so both must outlive the parsing.
 */
#include "domain/logbook/logbook_csv_parser.h"

#include "domain/logbook/csv_plain_numbers.h"
#include "domain/logbook/csv_record_table.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <limits>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qm {

namespace {

using Record = CsvRecord;
using RecordTable = CsvRecordTable;
using csv_numbers::isAsciiDigit;
using csv_numbers::plainDecimal;
using csv_numbers::plainInteger;
using csv_numbers::readNumber;

// The most landings, approaches or holds one logbook row may count.
constexpr int kLogbookMaxCountPerFlight = 9'999;

// The values index ColumnMap::index, and columnCount gives that array its size, so a new column
// goes before columnCount.
enum Column {
    date, tail, type, from, to, route, total, pic, sic, night, solo, crossCountry, actualInstrument,
    simulatedInstrument, dualReceived, dayLandings, nightLandings, dayLandingsFullStop,
    nightLandingsFullStop, allLandings, approaches, holds, remarks, columnCount
};

// Normalised header names (trimmed, lower case, without white space, "_" and "-").
const QHash<QString, Column>& headerNames()
{
    // 63 accepted names for 23 columns.
    static constexpr std::pair<Column, const char*> table[] = {
        {date, "date"},
        {date, "flightdate"},
        {tail, "aircraftid"},
        {tail, "aircraft"},
        {tail, "tailnumber"},
        {tail, "aircrafttail"},
        {tail, "registration"},
        {tail, "nnumber"},
        {tail, "aircraftregistration"},
        {tail, "tail"},
        {type, "typecode"},
        {type, "aircrafttype"},
        {type, "type"},
        {type, "makemodel"},
        {type, "makeandmodel"},
        {from, "from"},
        {from, "departure"},
        {from, "origin"},
        {to, "to"},
        {to, "destination"},
        {to, "arrival"},
        {route, "route"},
        {total, "totaltime"},
        {total, "totalduration"},
        {total, "duration"},
        {total, "totalflighttime"},
        {total, "flighttime"},
        {pic, "pic"},
        {pic, "pictime"},
        {sic, "sic"},
        {sic, "sictime"},
        {night, "night"},
        {night, "nighttime"},
        {solo, "solo"},
        {solo, "solotime"},
        {crossCountry, "crosscountry"},
        {crossCountry, "xc"},
        {crossCountry, "crosscountrytime"},
        {actualInstrument, "actualinstrument"},
        {actualInstrument, "actualimc"},
        {actualInstrument, "actualinstrumenttime"},
        {simulatedInstrument, "simulatedinstrument"},
        {simulatedInstrument, "hood"},
        {simulatedInstrument, "simulatedinstrumenttime"},
        {dualReceived, "dualreceived"},
        {dualReceived, "dualrecd"},
        {dayLandings, "daylandings"},
        {dayLandings, "landingsday"},
        {nightLandings, "nightlandings"},
        {nightLandings, "landingsnight"},
        {dayLandingsFullStop, "daylandingsfullstop"},
        {nightLandingsFullStop, "nightlandingsfullstop"},
        {nightLandingsFullStop, "nightfullstoplandings"},
        {allLandings, "alllandings"},
        {allLandings, "landings"},
        {allLandings, "totallandings"},
        {approaches, "approaches"},
        {approaches, "instrumentapproaches"},
        {holds, "holds"},
        {remarks, "remarks"},
        {remarks, "pilotcomments"},
        {remarks, "comments"},
        {remarks, "notes"},
    };
    // Built once, on the first call, and only read after that. An alias has to be written as
    // normalizeHeader would return it, or no header can match it.
    static const QHash<QString, Column> names = [] {
        QHash<QString, Column> result;
        for (const auto& [column, alias] : table) {
            result.insert(QString::fromLatin1(alias), column);
        }
        return result;
    }();
    return names;
}

// "Cross-Country Time" becomes "crosscountrytime". Other punctuation stays, so a header with
// brackets or a slash matches only an alias that has them too.
QString normalizeHeader(QStringView cell)
{
    QString out;
    out.reserve(cell.size());
    for (const QChar c : cell) {
        if (!c.isSpace() && c != u'_' && c != u'-') {
            out += c;
        }
    }
    return out.toLower();
}

// "approach1" … "approach6": one column per approach flown.
bool isApproachColumn(const QString& normalized)
{
    // The length test makes back() valid and keeps out "approaches", which has 10 characters and
    // is a column of its own.
    return normalized.size() == 9 && normalized.startsWith(QLatin1String("approach"))
        && normalized.back() >= u'1' && normalized.back() <= u'6';
}

// Whether the record's first cell, trimmed and lower-cased, is the marker.
bool startsWithMarker(Record record, QLatin1StringView marker)
{
    return !record.empty() && record.front().trimmed().compare(marker, Qt::CaseInsensitive) == 0;
}

const QLatin1StringView aircraftTableMarker("aircraft table");
const QLatin1StringView flightsTableMarker("flights table");

bool isTableMarker(Record record)
{
    return startsWithMarker(record, aircraftTableMarker) || startsWithMarker(record, flightsTableMarker);
}

// A missing column (index -1) and a row shorter than its header both read as an empty cell, so
// callers need no bounds checks of their own.
QStringView cellAt(Record record, int index)
{
    if (index < 0 || index >= static_cast<int>(record.size())) {
        return {};
    }
    return record[index];
}

// Keeps a blank cell apart from real text, and copies the text so that the result does not depend
// on the record table.
std::optional<QString> nonEmptyTrimmed(QStringView cell)
{
    const QStringView trimmed = cell.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed.toString());
}

// Tails, types, airports and routes repeat from flight to flight: one shared string per distinct
// cell keeps a large logbook to a few hundred allocations instead of tens of thousands. Keys are
// views into the records, which outlive the pool.
class StringPool {
public:
    QString plain(QStringView cell) { return lookup(m_plain, cell, false); }
    QString upper(QStringView cell) { return lookup(m_upper, cell, true); }

private:
    using Map = std::unordered_map<std::u16string_view, QString>;

    // The text is converted and allocated only the first time a cell is seen; later calls return a
    // QString that shares the same data. Keys are case-sensitive, so "n1ab" and "N1AB" are two
    // entries in m_upper with equal values.
    static QString lookup(Map& map, QStringView cell, bool upperCase)
    {
        const std::u16string_view key(reinterpret_cast<const char16_t*>(cell.utf16()), static_cast<size_t>(cell.size()));
        auto it = map.find(key);
        if (it == map.end()) {
            it = map.emplace(key, upperCase ? cell.toString().toUpper() : cell.toString()).first;
        }
        return it->second;
    }

    // Two maps, because the same cell text may be wanted both as written and in upper case; with
    // one map, the form asked for first would be returned for both.
    Map m_plain;
    Map m_upper;
};

// Links each known column to its position in one header record. It is built once per flights table
// and then used for each row.
struct ColumnMap {
    std::array<int, columnCount> index;
    std::vector<int> approachColumns;

    explicit ColumnMap(Record header)
    {
        // -1 marks a column the header does not have; cellAt turns it into an empty cell.
        index.fill(-1);
        const auto& names = headerNames();
        for (int i = 0; i < static_cast<int>(header.size()); ++i) {
            const QString normalized = normalizeHeader(header[i]);
            const auto it = names.constFind(normalized);
            if (it != names.constEnd()) {
                // The leftmost column wins when several headers mean the same: with "Landings"
                // before "Total Landings", only "Landings" is read.
                if (index[it.value()] < 0) {
                    index[it.value()] = i;
                }
            } else if (isApproachColumn(normalized)) {
                // Appended from left to right, which gives the ascending order that the binary
                // search in parseFlightRows relies on.
                approachColumns.push_back(i);
            }
        }
    }

    QStringView cell(Record record, Column column) const { return cellAt(record, index[column]); }
    std::optional<double> hours(Record record, Column column) const
    {
        return LogbookCsvParser::parseHours(cell(record, column));
    }
    std::optional<int> count(Record record, Column column) const
    {
        return LogbookCsvParser::parseCount(cell(record, column));
    }
};

// Parses the records after the header at headerIndex as flights; a record's line number is its
// position in the file counted from 1.
void parseFlightRows(const RecordTable& records, size_t headerIndex,
                     const QHash<QString, QString>& aircraftTypes, LogbookImportResult& result)
{
    const ColumnMap columns(records[headerIndex]);
    StringPool pool;
    // An upper limit, as blank and skipped rows add no flight. headerIndex is a valid record
    // index, so the unsigned subtraction cannot wrap.
    result.flights.reserve(records.size() - headerIndex - 1);
    for (size_t r = headerIndex + 1; r < records.size(); ++r) {
        Record record = records[r];
        const qsizetype line = static_cast<qsizetype>(r) + 1;
        // Blank rows are passed over before the date is read; otherwise each one would add a
        // warning and count as skipped.
        const bool blank = std::all_of(record.begin(), record.end(),
                                       [](QStringView cell) { return cell.trimmed().isEmpty(); });
        if (blank) {
            continue;
        }
        // The next table's marker ends the flights, so an aircraft table that follows them is not
        // read as flight rows.
        if (isTableMarker(record)) {
            break;
        }
        const QStringView dateCell = columns.cell(record, date).trimmed();
        const auto flightDate = LogbookCsvParser::parseDate(dateCell);
        if (!flightDate) {
            result.warnings.append(QStringLiteral("Line %1: unparsable date \"%2\" — skipped").arg(line).arg(dateCell));
            ++result.skippedRows;
            continue;
        }
        const auto totalTime = columns.hours(record, total);
        // Written as a negated comparison so that it refuses whatever is not above 0. A row with
        // "0.0" or a negative time is skipped just like one with an empty cell.
        if (!totalTime || !(*totalTime > 0.0)) {
            result.warnings.append(QStringLiteral("Line %1: missing total time — skipped").arg(line));
            ++result.skippedRows;
            continue;
        }

        ImportedFlight flight;
        flight.date = *flightDate;
        // Upper case here matches the upper-case keys of readAircraftTable; the type lookup below
        // depends on it.
        flight.aircraftTailNumber = pool.upper(columns.cell(record, tail).trimmed());
        flight.aircraftType = pool.plain(columns.cell(record, type).trimmed());
        // The row's own type comes first. A tail the aircraft table does not hold gives an empty
        // type, and the flight is still imported.
        if (flight.aircraftType.isEmpty()) {
            flight.aircraftType = aircraftTypes.value(flight.aircraftTailNumber);
        }
        flight.departure = pool.upper(columns.cell(record, from).trimmed());
        flight.destination = pool.upper(columns.cell(record, to).trimmed());
        // A blank route leaves the field absent rather than set to an empty string.
        if (const QStringView routeCell = columns.cell(record, route).trimmed(); !routeCell.isEmpty()) {
            flight.route = pool.plain(routeCell);
        }
        flight.totalTime = *totalTime;
        flight.picTime = columns.hours(record, pic);
        flight.sicTime = columns.hours(record, sic);
        flight.nightTime = columns.hours(record, night);
        flight.soloTime = columns.hours(record, solo);
        flight.crossCountryTime = columns.hours(record, crossCountry);
        flight.actualInstrumentTime = columns.hours(record, actualInstrument);
        flight.simulatedInstrumentTime = columns.hours(record, simulatedInstrument);
        flight.dualReceivedTime = columns.hours(record, dualReceived);
        flight.holds = columns.count(record, holds).value_or(0);
        flight.remarks = nonEmptyTrimmed(columns.cell(record, remarks));

        const auto day = columns.count(record, dayLandings);
        const auto nightCount = columns.count(record, nightLandings);
        const auto dayFullStop = columns.count(record, dayLandingsFullStop);
        const auto nightFullStop = columns.count(record, nightLandingsFullStop);
        const auto all = columns.count(record, allLandings);
        const auto approachCount = columns.count(record, approaches);
        // No flight lands or flies approaches thousands of times; such a count is a damaged
        // cell, and refusing it keeps the sums and differences below far from overflow.
        const std::array<int, 7> counts{flight.holds, day.value_or(0), nightCount.value_or(0), dayFullStop.value_or(0),
                                        nightFullStop.value_or(0), all.value_or(0), approachCount.value_or(0)};
        // The limit itself is allowed: 9,999 passes and 10,000 drops the whole row. This has to
        // run before the landing arithmetic below.
        const bool implausible = std::any_of(counts.begin(), counts.end(), [](int count) { return count > kLogbookMaxCountPerFlight || count < -kLogbookMaxCountPerFlight; });
        if (implausible) {
            result.warnings.append(QStringLiteral("Line %1: implausible landing, approach or hold count — skipped").arg(line));
            ++result.skippedRows;
            continue;
        }
        // Night landings are settled first, because the day landings may be derived from them.
        // Without a night count, the night full stops stand in for it.
        flight.landingsNight = nightCount ? *nightCount : nightFullStop.value_or(0);
        // A day count in the row is taken as it is, even where it does not add up with the total.
        if (day) {
            flight.landingsDay = *day;
        } else if (!all) {
            // With neither a day count nor a total, the day full stops are the only figure left,
            // or 0.
            flight.landingsDay = dayFullStop.value_or(0);
        } else {
            // The total less the night landings: 5 in all with 2 at night gives 3 by day. A total
            // of 1 with 2 at night would give -1, so the result stops at 0.
            flight.landingsDay = std::max(0, *all - flight.landingsNight);
        }
        // With no full-stop count at all, each landing is taken as a full stop: 2 at night and 3
        // by day give 5. Once one of the two counts is there, only the recorded ones are added and
        // the other counts as 0.
        flight.landingsFullStop = (!dayFullStop && !nightFullStop)
            ? flight.landingsNight + flight.landingsDay
            : dayFullStop.value_or(0) + nightFullStop.value_or(0);
        // Stays optional, so that "not recorded" remains distinct from a recorded 0.
        flight.landingsNightFullStop = nightFullStop;

        // A readable count wins over the numbered approach columns, even when it is 0.
        if (approachCount) {
            flight.instrumentApproaches = *approachCount;
        } else {
            // The columns are in ascending order: those past the record's last cell are empty, so
            // the count stays linear in the cells however many approach columns the header names.
            const auto pastRecord = std::lower_bound(columns.approachColumns.begin(), columns.approachColumns.end(),
                                                     static_cast<int>(record.size()));
            // Each filled cell is one approach, whatever its text: three filled cells out of six
            // give 3.
            flight.instrumentApproaches = static_cast<int>(std::count_if(
                columns.approachColumns.begin(), pastRecord,
                [&record](int index) { return !cellAt(record, index).trimmed().isEmpty(); }));
        }
        // Only actual instrument time sets this flag; simulated time does not.
        flight.isIfr = flight.actualInstrumentTime.value_or(0.0) > 0.0;
        flight.isCrossCountry = flight.crossCountryTime.value_or(0.0) > 0.0;
        result.flights.push_back(std::move(flight));
    }
}

// Looks for the header in the first ten records, so title lines may stand above it. The first
// record that qualifies is used, and the rows below it are parsed as flights.
LogbookImportResult parseFlat(const RecordTable& records)
{
    LogbookImportResult result;
    const auto& names = headerNames();
    const size_t scan = std::min<size_t>(records.size(), 10);
    for (size_t r = 0; r < scan; ++r) {
        const auto known = std::count_if(records[r].begin(), records[r].end(),
                                         [&names](QStringView cell) { return names.contains(normalizeHeader(cell)); });
        // Three known names make a header: "Date, From, To" qualifies, while a title line with one
        // known word does not. Numbered approach columns do not count, as they are not in
        // headerNames.
        if (known >= 3) {
            result.format = LogbookImportFormat::flatCsv;
            // This layout has no aircraft table, so a flight without a type in its own row keeps
            // an empty one.
            parseFlightRows(records, r, {}, result);
            return result;
        }
    }
    // The format is still unknown here and the result holds no flights.
    result.warnings.append(
        QStringLiteral("No recognizable header row — expected columns like Date, Aircraft, From, To, Total Time"));
    return result;
}

bool hasNormalizedCell(Record record, QLatin1StringView name)
{
    return std::any_of(record.begin(), record.end(), [name](QStringView cell) { return normalizeHeader(cell) == name; });
}

// The first of the up to four records after the marker that the predicate accepts; -1 when none.
template <typename Predicate>
long long headerAfter(const RecordTable& records, long long marker, Predicate accepts)
{
    // Without this test a missing marker (-1) would start the search at record 0.
    if (marker < 0) {
        return -1;
    }
    // Clipped to the last record: a marker at index 2 searches 3 to 6 among 20 records, but only 3
    // and 4 among 5.
    const long long last = std::min<long long>(marker + 4, static_cast<long long>(records.size()) - 1);
    for (long long r = marker + 1; r <= last; ++r) {
        if (accepts(records[r])) {
            return r;
        }
    }
    return -1;
}

// Matches one exact normalised name instead of the alias table, which has no entries for "make"
// and "model". It returns -1 when the name is absent, which cellAt accepts.
int firstColumnNamed(Record header, QLatin1StringView name)
{
    for (int i = 0; i < static_cast<int>(header.size()); ++i) {
        if (normalizeHeader(header[i]) == name) {
            return i;
        }
    }
    return -1;
}

// Maps upper-case aircraft IDs to type names, for flights whose own row names no type. Rows
// without an ID are passed over.
QHash<QString, QString> readAircraftTable(const RecordTable& records, long long header, long long flightsMarker)
{
    QHash<QString, QString> types;
    Record head = records[header];
    const int idColumn = firstColumnNamed(head, QLatin1StringView("aircraftid"));
    const int typeColumn = firstColumnNamed(head, QLatin1StringView("typecode"));
    const int makeColumn = firstColumnNamed(head, QLatin1StringView("make"));
    const int modelColumn = firstColumnNamed(head, QLatin1StringView("model"));
    // Stops at the flights marker when that lies below, so flight rows are not read as aircraft.
    // When the flights table comes first, the aircraft rows run to the end of the file.
    const long long end = flightsMarker > header ? flightsMarker : static_cast<long long>(records.size());
    for (long long r = header + 1; r < end; ++r) {
        Record row = records[r];
        const QString aircraftId = cellAt(row, idColumn).trimmed().toString();
        if (aircraftId.isEmpty()) {
            continue;
        }
        QString typeName = cellAt(row, typeColumn).trimmed().toString();
        // Without a type code the name is built from make and model, joined by a space, or from
        // whichever of the two is filled.
        if (typeName.isEmpty()) {
            QStringList parts;
            for (const int column : {makeColumn, modelColumn}) {
                const QStringView part = cellAt(row, column).trimmed();
                if (!part.isEmpty()) {
                    parts.append(part.toString());
                }
            }
            typeName = parts.join(u' ');
        }
        // A later row for the same ID replaces the earlier type, but a row with no type at all
        // leaves it in place.
        if (!typeName.isEmpty()) {
            types.insert(aircraftId.toUpper(), typeName);
        }
    }
    return types;
}

// Finds both tables first and reads the aircraft before the flights, because the flight rows look
// up their types there. The tables may come in either order.
LogbookImportResult parseForeFlight(const RecordTable& records)
{
    LogbookImportResult result;
    result.format = LogbookImportFormat::foreFlight;
    long long aircraftMarker = -1;
    long long flightsMarker = -1;
    for (size_t r = 0; r < records.size(); ++r) {
        // The scan does not stop at the first hit, so the last marker of each kind is the one
        // used.
        if (startsWithMarker(records[r], aircraftTableMarker)) {
            aircraftMarker = static_cast<long long>(r);
        } else if (startsWithMarker(records[r], flightsTableMarker)) {
            flightsMarker = static_cast<long long>(r);
        }
    }
    // The header need not follow its marker directly; this accepts the first nearby record with an
    // aircraft ID column.
    const long long aircraftHeader = headerAfter(records, aircraftMarker, [](Record record) {
        return hasNormalizedCell(record, QLatin1StringView("aircraftid"));
    });
    const long long flightsHeader = headerAfter(records, flightsMarker, [](Record record) {
        return hasNormalizedCell(record, QLatin1StringView("date"))
            && (hasNormalizedCell(record, QLatin1StringView("aircraftid"))
                || hasNormalizedCell(record, QLatin1StringView("from")));
    });
    // Without a flights header nothing can be read, but the format stays foreFlight since the
    // markers were recognised. A missing aircraft header only costs the type lookup.
    if (flightsHeader < 0) {
        result.warnings.append(QStringLiteral("No Flights Table header found"));
        return result;
    }
    const QHash<QString, QString> aircraftTypes =
        aircraftHeader >= 0 ? readAircraftTable(records, aircraftHeader, flightsMarker) : QHash<QString, QString>();
    parseFlightRows(records, static_cast<size_t>(flightsHeader), aircraftTypes, result);
    return result;
}

} // namespace

LogbookImportResult LogbookCsvParser::parse(const QString& input)
{
    QStringView text(input);
    // A leading byte order mark would stick to the first cell and keep its marker or header name
    // from matching.
    if (text.startsWith(QChar(0xFEFF))) {
        text = text.sliced(1);
    }
    const RecordTable records = CsvRecordTable::split(text, CsvRecordTable::chooseDelimiter(text));
    // Reached for text of length 0 or a lone byte order mark. A file of bare line feeds still has
    // records, and ends in the header warning of parseFlat.
    if (records.empty()) {
        LogbookImportResult result;
        result.warnings.append(QStringLiteral("File is empty"));
        return result;
    }
    // Only the first six records decide the layout, and the marker must fill the whole first cell,
    // so a remark that mentions it does not count.
    const size_t scan = std::min<size_t>(records.size(), 6);
    for (size_t r = 0; r < scan; ++r) {
        if (startsWithMarker(records[r], QLatin1StringView("foreflight logbook import"))
            || startsWithMarker(records[r], flightsTableMarker)) {
            return parseForeFlight(records);
        }
    }
    return parseFlat(records);
}

// Accepts year-month-day with "-" or "/", and month/day/year with "/" only. Each readNumber call
// moves pos past its digits, so the three reads must stay in this order.
std::optional<QDate> LogbookCsvParser::parseDate(QStringView cell)
{
    const QStringView text = cell.trimmed();
    qsizetype pos = 0;
    int digits1 = 0;
    int digits2 = 0;
    int digits3 = 0;
    const int first = readNumber(text, pos, 4, digits1);
    // The end test guards the read of the separator that follows: "2024" stops here.
    if (first < 0 || pos >= text.size()) {
        return std::nullopt;
    }
    const QChar separator = text[pos++];
    if (separator != u'-' && separator != u'/') {
        return std::nullopt;
    }
    const int second = readNumber(text, pos, 2, digits2);
    // The second separator has to equal the first, so "2024-03/05" is refused.
    if (second < 0 || pos >= text.size() || text[pos++] != separator) {
        return std::nullopt;
    }
    const int third = readNumber(text, pos, 4, digits3);
    if (third < 0 || pos != text.size()) {
        return std::nullopt;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    // The number of digits decides the order, not the values: "2024/3/5" puts the year first, and
    // "3/5/2024" is 5 March. "3-5-2024" and "3/5/24" match neither form and are refused.
    if (digits1 == 4 && digits3 <= 2) {
        year = first;
        month = second;
        day = third;
    } else if (separator == u'/' && digits1 <= 2 && digits3 == 4) {
        month = first;
        day = second;
        year = third;
    } else {
        return std::nullopt;
    }
    // An impossible day such as 30 February is refused, never rolled into the next month.
    if (month < 1 || month > 12 || day < 1 || day > 31 || !QDate::isValid(year, month, day)) {
        return std::nullopt;
    }
    return QDate(year, month, day);
}

std::optional<double> LogbookCsvParser::parseHours(QStringView cell)
{
    const QStringView text = cell.trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const qsizetype colon = text.indexOf(u':');
    // One to three hour digits and exactly two minute digits: "1:30" gives 1.5 and "100:15" gives
    // 100.25. "1:75" fails the minute test, and the number readers below refuse it because of the
    // colon.
    if (colon >= 1 && colon <= 3 && text.size() == colon + 3) {
        const QStringView h = text.first(colon);
        const QStringView m = text.sliced(colon + 1);
        const bool hoursOk = std::all_of(h.begin(), h.end(), isAsciiDigit);
        if (hoursOk && m[0] >= u'0' && m[0] <= u'5' && isAsciiDigit(m[1])) {
            return h.toInt() + m.toInt() / 60.0;
        }
    }
    // The cheap reader comes first; spellings it refuses, such as ".5" or "1e1", go on to Qt's
    // reader.
    if (const std::optional<double> plain = plainDecimal(text)) {
        return plain;
    }
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> LogbookCsvParser::parseCount(QStringView cell)
{
    const QStringView text = cell.trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // Tries the cheapest reader first, then Qt's integer reader, and last a decimal one for counts
    // written like "2.0".
    if (const std::optional<int> plain = plainInteger(text)) {
        return plain;
    }
    bool ok = false;
    const int integer = text.toInt(&ok, 10);
    if (ok) {
        return integer;
    }
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    // Halves round away from zero: "2.5" gives 3.
    const double rounded = std::round(value);
    // Checked before the cast, because converting a double outside the range of int is undefined.
    // "3000000000" therefore reads as no count.
    if (rounded > std::numeric_limits<int>::max() || rounded < std::numeric_limits<int>::min()) {
        return std::nullopt;
    }
    return static_cast<int>(rounded);
}

} // namespace qm
