#include "data/aviation/text_search_index.h"

#include "core/log/app_logger.h"
#include "core/database/database.h"
#include "core/database/sql_like.h"
#include "data/aviation/database_helper.h"


#include <algorithm>
#include <functional>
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
        for (const QString& column : columns) {
            const SqlValue value = row.value(column);
            if (value.isText()) {
                QByteArray bytes = value.text().toUtf8();
                asciiUpper(bytes);
                index->m_text.append(kSeparator);
                index->m_text.append(bytes);
            }
        }
    }
    index->m_starts.push_back(index->m_text.size());
    return index;
}

std::optional<std::vector<qint64>> TextSearchIndex::firstMatches(const QString& text, int limit) const
{
    QByteArray needle = text.toUtf8();
    // SQLite reads a LIKE pattern only up to a NUL character, so text holding one is left to
    // SQL, where it finds what it always found.
    if (needle.isEmpty() || needle.contains(kSeparator) || needle.contains('\0')) {
        return std::nullopt;
    }
    asciiUpper(needle);
    std::vector<qint64> found;
    qsizetype from = 0;
    while (static_cast<int>(found.size()) < limit) {
        const std::string_view hay(m_text.constData(), static_cast<std::size_t>(m_text.size()));
        const std::boyer_moore_horspool_searcher searcher(needle.cbegin(), needle.cend());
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
    DatabaseHelper& helper, QString table, QStringList columns, QString text, int limit)
{
    const QString key = QStringLiteral("search:") + table;
    co_await helper.database();
    const quint64 generation = helper.connectionGeneration();
    std::shared_ptr<const TextSearchIndex> index;
    if (const auto cached = helper.derived<TextSearchIndex>(key)) {
        index = *cached;
    } else {
        // Reading every row takes tens of milliseconds: done once per connection, off the UI
        // thread. A build that fails leaves the table to SQL for this connection.
        auto read = [table, columns](Database& db) -> std::shared_ptr<const TextSearchIndex> {
            try {
                return build(db, table, columns);
            } catch (const DatabaseError& e) {
                AppLogger::debug(QStringLiteral("TextSearchIndex"), QStringLiteral("No index for %1: %2").arg(table, e.message()));
                return nullptr;
            }
        };
        auto built = helper.readOnWorker(std::move(read));
        try {
            index = co_await std::move(built);
        } catch (const DatabaseError& e) {
            AppLogger::debug(QStringLiteral("TextSearchIndex"), QStringLiteral("No index for %1: %2").arg(table, e.message()));
        }
        helper.setDerived(key, generation, index);
    }
    if (!index) {
        co_return std::nullopt;
    }
    const std::optional<std::vector<qint64>> rowids = index->firstMatches(text, limit);
    if (!rowids) {
        co_return std::nullopt;
    }
    Database* db = co_await helper.database();
    if (helper.connectionGeneration() != generation) {
        // The file was replaced meanwhile: these rows are the old file's.
        co_return std::nullopt;
    }
    if (rowids->empty()) {
        co_return std::vector<Row>();
    }
    QStringList marks;
    marks.fill(QStringLiteral("?"), static_cast<qsizetype>(rowids->size()));
    co_return db->query(QStringLiteral("SELECT * FROM %1 WHERE rowid IN (%2) ORDER BY id").arg(table, marks.join(QLatin1Char(','))),
        SqlParams(rowids->begin(), rowids->end()));
}

QCoro::Task<std::vector<Row>> TextSearchIndex::search(
    DatabaseHelper& helper, QString table, QStringList columns, QStringList likeExpressions, QString text)
{
    constexpr int kLimit = 50;
    auto indexed = findRows(helper, table, columns, text, kLimit);
    std::optional<std::vector<Row>> rows = co_await std::move(indexed);
    if (rows) {
        co_return std::move(*rows);
    }
    Database* db = co_await helper.database();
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
