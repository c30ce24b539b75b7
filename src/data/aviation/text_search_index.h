#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "core/database/row.h"

#include <memory>
#include <optional>
#include <vector>

namespace qm {

class Database;
class DatabaseHelper;

// An in-memory copy of the searched columns of a table, in the table's `id` order, so that a
// "contains" search scans one buffer instead of evaluating LIKE on every row. It finds exactly
// the rows that `column LIKE '%text%'` (text escaped, so typed % and _ are literal) finds on any
// of the columns: SQLite's LIKE ignores the case of ASCII letters only, and so does the index.
class TextSearchIndex {
public:
    // Reads `table`'s rowid and columns, ordered by id. `table` and `columns` are the data
    // sources' own names, never outside text. Throws DatabaseError (a table without rowids
    // cannot be indexed).
    static std::shared_ptr<const TextSearchIndex> build(Database& db, const QString& table, const QStringList& columns);

    // The rowids of the first `limit` rows, in id order, with a column containing `text`; none
    // when the text cannot be searched here (empty, or holding the separator character), in
    // which case the caller runs the search in SQL.
    std::optional<std::vector<qint64>> firstMatches(const QString& text, int limit) const;

    // The whole rows (id order) of the first `limit` rows of `table` with one of `columns`
    // containing `text`, through the index the helper keeps for the open connection (built on a
    // worker thread on first use); none when the index cannot answer and the caller must search
    // in SQL.
    static QCoro::Task<std::optional<std::vector<Row>>> findRows(
        DatabaseHelper& helper, QString table, QStringList columns, QString text, int limit);

    // The text searches of the data sources: the first 50 rows of `table` (all columns, id order)
    // where one of `columns` contains `text`, through the index when it can answer, else by
    // `likeExpressions` (the same columns as SQL reads them) LIKE the escaped pattern.
    static QCoro::Task<std::vector<Row>> search(
        DatabaseHelper& helper, QString table, QStringList columns, QStringList likeExpressions, QString text);

    qsizetype rowCount() const { return static_cast<qsizetype>(m_rowids.size()); }

private:
    // Per row: each non-null column as UTF-8 with ASCII letters upper-cased, each preceded by the
    // separator; rows follow each other in id order.
    QByteArray m_text;
    std::vector<qsizetype> m_starts;
    std::vector<qint64> m_rowids;
};

} // namespace qm
