#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "core/database/row.h"
#include "data/aviation/aviation_database_ref.h"

#include <memory>
#include <optional>
#include <vector>

namespace qm {

class Database;

// An in-memory copy of the searched columns of a table, in the table's `id` order, with every
// position of that text sorted by the text that follows it within its column. A "contains"
// search is then a prefix search of the sorted positions, and its first rows in id order the
// smallest rows among them; when the text is so common that the range is large, a scan of the
// buffer in id order finds the first rows sooner. Either way it finds exactly the rows that
// `column LIKE '%text%'` (text escaped, so typed % and _ are literal) finds on any of the
// columns: SQLite's LIKE ignores the case of ASCII letters only, and so does the index.
//
// The helper builds the indexes of the searched tables on a worker when a file is opened or
// imported; until one is ready, the search runs in SQL rather than waiting for it.
class TextSearchIndex {
public:
    // Matching positions above which the scan answers instead of the sorted positions.
    static constexpr std::size_t kSortedPassLimit = 65'536;
    // The rows a text search of the data sources gives at most.
    static constexpr int kSearchLimit = 50;

    // The tables the data sources search and the columns searched in each.
    struct Searched {
        QString table;
        QStringList columns;
    };
    static const std::vector<Searched>& searchedTables();
    // The helper's key of the index over these columns of the table.
    static QString derivedKey(const QString& table, const QStringList& columns);
    // The indexes of every searched table of the file that has one (keyed by derivedKey); a
    // table that is missing or cannot be indexed gets none. For a worker thread.
    static std::vector<std::pair<QString, std::shared_ptr<const TextSearchIndex>>> buildAll(Database& db);

    // Reads `table`'s rowid and columns, ordered by id. `table` and `columns` are the data
    // sources' own names, never outside text. Throws DatabaseError (a table without rowids
    // cannot be indexed).
    static std::shared_ptr<const TextSearchIndex> build(Database& db, const QString& table, const QStringList& columns);

    // The rowids of the first `limit` rows, in id order, with a column containing `text`; none
    // when the text cannot be searched here (empty, or holding the separator character), in
    // which case the caller runs the search in SQL.
    std::optional<std::vector<qint64>> firstMatches(const QString& text, int limit) const;
    // The same answer by scanning the whole buffer in id order, whatever the text.
    std::optional<std::vector<qint64>> firstMatchesByScan(const QString& text, int limit) const;

    // The whole rows (id order) of the first `limit` rows of `table` with one of `columns`
    // containing `text`, through the index the helper keeps for the open connection; none when
    // the index cannot answer (not built yet, or the text cannot be searched there) and the
    // caller must search in SQL.
    static QCoro::Task<std::optional<std::vector<Row>>> findRows(
        AviationDatabaseRef database, QString table, QStringList columns, QString text, int limit);

    // The text searches of the data sources: the first 50 rows of `table` (all columns, id order)
    // where one of `columns` contains `text`, through the index when it can answer, else by
    // `likeExpressions` (the same columns as SQL reads them) LIKE the escaped pattern. The helper
    // is held as the data sources hold it, a copy in the search's own frame, and asked for again
    // after every wait.
    static QCoro::Task<std::vector<Row>> search(
        AviationDatabaseRef database, QString table, QStringList columns, QStringList likeExpressions, QString text);

    qsizetype rowCount() const { return static_cast<qsizetype>(m_rowids.size()); }

private:
    static std::optional<QByteArray> needleOf(const QString& text);
    std::vector<qint64> scan(const QByteArray& needle, int limit) const;
    void sortPositions();

    // Per row: each non-null column as UTF-8 with ASCII letters upper-cased, each preceded by the
    // separator; rows follow each other in id order.
    QByteArray m_text;
    std::vector<qsizetype> m_starts;
    std::vector<qint64> m_rowids;
    // Every position of m_text but the separators, ordered by the text from it to the end of its
    // column (unsigned bytes), and the row of each.
    std::vector<quint32> m_sorted;
    std::vector<quint32> m_sortedRows;
};

} // namespace qm
