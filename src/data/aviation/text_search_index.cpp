#include "data/aviation/text_search_index.h"

#include "core/log/app_logger.h"
#include "core/database/database.h"
#include "core/database/sql_like.h"
#include "data/aviation/database_helper.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <string_view>

namespace qm {
namespace {

// ASCII unit separator: keeps a match from running across two columns.
constexpr char kSeparator = '\x1f';

void asciiUpper(QByteArray& bytes)
{
    for (char& c : bytes) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
}

} // namespace

const std::vector<TextSearchIndex::Searched>& TextSearchIndex::searchedTables()
{
    static const std::vector<Searched> tables = {
        {QStringLiteral("airports"), {QStringLiteral("id"), QStringLiteral("icao_id"), QStringLiteral("name"), QStringLiteral("city")}},
        {QStringLiteral("navaids"), {QStringLiteral("id"), QStringLiteral("name")}},
        {QStringLiteral("fixes"), {QStringLiteral("id")}},
    };
    return tables;
}

QString TextSearchIndex::derivedKey(const QString& table, const QStringList& columns)
{
    return QStringLiteral("search:") + table + QLatin1Char(':') + columns.join(QLatin1Char(','));
}

std::vector<std::pair<QString, std::shared_ptr<const TextSearchIndex>>> TextSearchIndex::buildAll(Database& db)
{
    std::vector<std::pair<QString, std::shared_ptr<const TextSearchIndex>>> built;
    for (const Searched& searched : searchedTables()) {
        std::shared_ptr<const TextSearchIndex> index;
        try {
            if (db.tableExists(searched.table)) {
                index = build(db, searched.table, searched.columns);
            }
        } catch (const DatabaseError& e) {
            AppLogger::debug(QStringLiteral("TextSearchIndex"), QStringLiteral("No index for %1: %2").arg(searched.table, e.message()));
        }
        built.emplace_back(derivedKey(searched.table, searched.columns), std::move(index));
    }
    return built;
}

std::shared_ptr<const TextSearchIndex> TextSearchIndex::build(Database& db, const QString& table, const QStringList& columns)
{
    QStringList selected;
    for (const QString& column : columns) {
        // LIKE reads a number or blob through its text form; CAST gives the same text.
        selected.append(QStringLiteral("CAST(%1 AS TEXT) AS %1").arg(column));
    }
    const auto rows = db.query(
        QStringLiteral("SELECT rowid AS search_rowid, %1 FROM %2 ORDER BY id").arg(selected.join(QStringLiteral(", ")), table));
    auto index = std::make_shared<TextSearchIndex>();
    index->m_starts.reserve(rows.size() + 1);
    index->m_rowids.reserve(rows.size());
    for (const Row& row : rows) {
        index->m_starts.push_back(index->m_text.size());
        index->m_rowids.push_back(row.integer(QStringLiteral("search_rowid")));
        for (int c = 1; c < row.columnCount(); ++c) {
            const SqlValue& value = row.at(c);
            if (value.isText()) {
                QByteArray bytes = value.text().toUtf8();
                asciiUpper(bytes);
                index->m_text.append(kSeparator);
                index->m_text.append(bytes);
            }
        }
    }
    index->m_starts.push_back(index->m_text.size());
    if (index->m_text.size() >= std::numeric_limits<quint32>::max()) {
        throw DatabaseError(QStringLiteral("The searched text of %1 is too large to index").arg(table));
    }
    index->sortPositions();
    return index;
}

namespace {

// The text from `position` to the end of its column.
std::string_view searchColumnTail(const QByteArray& text, quint32 position)
{
    const char* begin = text.constData() + position;
    const char* end = text.constData() + text.size();
    const char* stop = static_cast<const char*>(std::memchr(begin, kSeparator, static_cast<std::size_t>(end - begin)));
    return {begin, static_cast<std::size_t>((stop ? stop : end) - begin)};
}

int compareSearchBytes(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
    if (c != 0) {
        return c;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The first eight bytes of a column tail, big-endian, zero-padded: most comparisons end here.
quint64 searchSortKey(std::string_view tail)
{
    quint64 key = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        key = (key << 8) | (i < tail.size() ? static_cast<unsigned char>(tail[i]) : 0U);
    }
    return key;
}

} // namespace

void TextSearchIndex::sortPositions()
{
    struct Entry {
        quint64 key;
        quint32 position;
        quint32 row;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(m_text.size()));
    for (std::size_t row = 0; row + 1 < m_starts.size(); ++row) {
        for (qsizetype p = m_starts[row]; p < m_starts[row + 1]; ++p) {
            if (m_text[p] != kSeparator) {
                const auto position = static_cast<quint32>(p);
                entries.push_back({searchSortKey(searchColumnTail(m_text, position)), position, static_cast<quint32>(row)});
            }
        }
    }
    std::sort(entries.begin(), entries.end(), [this](const Entry& a, const Entry& b) {
        if (a.key != b.key) {
            return a.key < b.key;
        }
        return compareSearchBytes(searchColumnTail(m_text, a.position), searchColumnTail(m_text, b.position)) < 0;
    });
    m_sorted.reserve(entries.size());
    m_sortedRows.reserve(entries.size());
    for (const Entry& entry : entries) {
        m_sorted.push_back(entry.position);
        m_sortedRows.push_back(entry.row);
    }
}

std::optional<QByteArray> TextSearchIndex::needleOf(const QString& text)
{
    QByteArray needle = text.toUtf8();
    // SQLite reads a LIKE pattern only up to a NUL character, so text holding one is left to
    // SQL, where it finds what it always found.
    if (needle.isEmpty() || needle.contains(kSeparator) || needle.contains('\0')) {
        return std::nullopt;
    }
    asciiUpper(needle);
    return needle;
}

std::optional<std::vector<qint64>> TextSearchIndex::firstMatches(const QString& text, int limit) const
{
    const std::optional<QByteArray> needle = needleOf(text);
    if (!needle) {
        return std::nullopt;
    }
    const std::string_view wanted(needle->constData(), static_cast<std::size_t>(needle->size()));
    // The positions whose column text starts with the needle are one run of the sorted ones.
    const auto prefixOf = [&](quint32 position) {
        const std::string_view tail = searchColumnTail(m_text, position);
        return tail.substr(0, std::min(tail.size(), wanted.size()));
    };
    const auto first = std::partition_point(m_sorted.begin(), m_sorted.end(),
        [&](quint32 position) { return compareSearchBytes(prefixOf(position), wanted) < 0; });
    const auto last = std::partition_point(first, m_sorted.end(),
        [&](quint32 position) { return compareSearchBytes(prefixOf(position), wanted) == 0; });
    const auto count = static_cast<std::size_t>(last - first);
    if (count > kSortedPassLimit) {
        // So common that the scan meets the first rows within a short stretch of the buffer.
        return scan(*needle, limit);
    }
    // Marks the rows of the run, then reads the first marked rows in id order: no sort.
    std::vector<quint64> marked((m_rowids.size() + 63) / 64, 0);
    for (auto it = first; it != last; ++it) {
        const quint32 row = m_sortedRows[static_cast<std::size_t>(it - m_sorted.begin())];
        marked[row / 64] |= quint64(1) << (row % 64);
    }
    std::vector<qint64> found;
    for (std::size_t word = 0; word < marked.size() && static_cast<int>(found.size()) < limit; ++word) {
        for (quint64 bits = marked[word]; bits != 0 && static_cast<int>(found.size()) < limit; bits &= bits - 1) {
            found.push_back(m_rowids[word * 64 + static_cast<std::size_t>(std::countr_zero(bits))]);
        }
    }
    return found;
}

std::optional<std::vector<qint64>> TextSearchIndex::firstMatchesByScan(const QString& text, int limit) const
{
    const std::optional<QByteArray> needle = needleOf(text);
    if (!needle) {
        return std::nullopt;
    }
    return scan(*needle, limit);
}

std::vector<qint64> TextSearchIndex::scan(const QByteArray& needle, int limit) const
{
    std::vector<qint64> found;
    qsizetype from = 0;
    const std::string_view hay(m_text.constData(), static_cast<std::size_t>(m_text.size()));
    const std::boyer_moore_horspool_searcher searcher(needle.cbegin(), needle.cend());
    while (static_cast<int>(found.size()) < limit) {
        const auto it = std::search(hay.begin() + from, hay.end(), searcher);
        const qsizetype offset = it == hay.end() ? -1 : it - hay.begin();
        if (offset < 0) {
            break;
        }
        // The row whose text holds the hit; the search goes on from the next row.
        const auto next = std::upper_bound(m_starts.begin(), m_starts.end(), offset);
        found.push_back(m_rowids[static_cast<std::size_t>(next - m_starts.begin()) - 1]);
        from = *next;
    }
    return found;
}

QCoro::Task<std::optional<std::vector<Row>>> TextSearchIndex::findRows(
    AviationDatabaseRef database, QString table, QStringList columns, QString text, int limit)
{
    co_await database.database();
    const quint64 generation = database.helper().connectionGeneration();
    // Built on a worker when the file was opened or imported; a search made before it is ready
    // (or for a table it could not index) runs in SQL instead of waiting for it.
    const auto cached = database.helper().searchIndex(derivedKey(table, columns));
    if (!cached || !*cached) {
        co_return std::nullopt;
    }
    const std::optional<std::vector<qint64>> rowids = (*cached)->firstMatches(text, limit);
    if (!rowids) {
        co_return std::nullopt;
    }
    Database* db = co_await database.database();
    if (database.helper().connectionGeneration() != generation) {
        // The file was replaced meanwhile: these rows are the old file's.
        co_return std::nullopt;
    }
    if (rowids->empty()) {
        co_return std::vector<Row>();
    }
    // Always `limit` marks, the unused ones null (which matches no rowid): one statement to keep
    // prepared whatever the number of matches.
    QStringList marks;
    marks.fill(QStringLiteral("?"), std::max<qsizetype>(limit, static_cast<qsizetype>(rowids->size())));
    SqlParams params(rowids->begin(), rowids->end());
    params.resize(static_cast<std::size_t>(marks.size()));
    co_return db->query(QStringLiteral("SELECT * FROM %1 WHERE rowid IN (%2) ORDER BY id").arg(table, marks.join(QLatin1Char(','))),
        params);
}

QCoro::Task<std::vector<Row>> TextSearchIndex::search(
    AviationDatabaseRef database, QString table, QStringList columns, QStringList likeExpressions, QString text)
{
    constexpr int kLimit = kSearchLimit;
    auto indexed = findRows(database, table, columns, text, kLimit);
    std::optional<std::vector<Row>> rows = co_await std::move(indexed);
    if (rows) {
        co_return std::move(*rows);
    }
    Database* db = co_await database.database();
    QStringList conditions;
    for (const QString& expression : likeExpressions) {
        conditions.append(expression + QStringLiteral(" LIKE ?1") + SqlLike::escapeClause());
    }
    co_return db->query(QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY id LIMIT %3")
                            .arg(table, conditions.join(QStringLiteral(" OR ")))
                            .arg(kLimit),
        {SqlLike::containsPattern(text)});
}

} // namespace qm
