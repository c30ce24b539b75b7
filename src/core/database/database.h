#pragma once

#include "core/database/row.h"

#include <QByteArrayView>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

struct sqlite3_stmt;
struct sqlite3_value;

namespace SQLite {
class Database;
}

namespace qm {

// A SQLite call failed (open, prepare, step). The message is SQLite's own.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

using SqlParams = std::vector<SqlValue>;

// The current row of Database::forEachRow, read in place: nothing is copied but what a reader
// returns. Valid only inside the callback it is handed to.
class RowCursor {
public:
    int columnCount() const { return m_count; }
    StorageClass storageClass(int column) const;
    // Unchecked readers: call only after testing the storage class.
    qint64 integer(int column) const;
    // An integer or a real, as a real.
    double number(int column) const;
    // A text column's UTF-8 bytes, valid until the next row.
    QByteArrayView utf8(int column) const;
    // A text column's value decoded; a text the column held in one of the last few rows (a
    // country, a type, a yes/no) is shared instead of decoded and allocated again.
    QString text(int column) const;
    // The value as query() reads it.
    SqlValue value(int column) const;
    // The result's column names, shared like those of query()'s rows.
    const std::shared_ptr<const RowColumns>& columnTable() const { return *m_columns; }
    // The whole row as query() would have given it.
    Row row() const;

private:
    friend class Database;
    RowCursor(sqlite3_stmt* statement, const std::shared_ptr<const RowColumns>& columns);
    // Forgets the row before: called after each step.
    void nextRow() const;
    // The column's value of the current row, looked up once per row; nullptr out of range.
    sqlite3_value* cell(int column) const;

    // Texts a column held lately, the latest first.
    static constexpr std::size_t kRecentTexts = 4;
    using RecentTexts = std::array<QString, kRecentTexts>;

    sqlite3_stmt* m_statement;
    const std::shared_ptr<const RowColumns>* m_columns;
    int m_count;
    mutable std::vector<sqlite3_value*> m_cells;
    mutable std::vector<RecentTexts> m_recentTexts;
};

// One SQLite connection. Values reach SQL only as bound parameters. Not thread-safe: one
// connection per thread.
class Database {
public:
    enum class OpenMode { readOnly, readWrite };
    enum class TransactionKind { deferred, immediate, exclusive };

    // readWrite creates the file when missing. Throws DatabaseError.
    static std::unique_ptr<Database> open(const QString& path, OpenMode mode = OpenMode::readWrite);
    // A private in-memory database.
    static std::unique_ptr<Database> openInMemory();
    ~Database();

    const QString& path() const { return m_path; }
    bool isReadOnly() const { return m_readOnly; }

    // Closes the connection; any later call throws DatabaseError "database is closed", so code
    // still holding this object after its owner replaced the file gets an error, never freed
    // memory. Closing twice does nothing.
    void close();
    bool isOpen() const { return m_db != nullptr; }

    std::vector<Row> query(const QString& sql, const SqlParams& params = {});
    std::optional<Row> queryOne(const QString& sql, const SqlParams& params = {});
    // Steps through a query's rows, handing each to fn in place: for long reads that keep a
    // little of each row, without building every row first. An exception from fn ends the query
    // and goes on to the caller. The statement is kept prepared like query()'s; fn may run other
    // statements, the same one included (that nested run gets a statement of its own).
    void forEachRow(const QString& sql, const SqlParams& params, const std::function<void(const RowCursor&)>& fn);
    // Runs one statement; returns the number of rows changed.
    int execute(const QString& sql, const SqlParams& params = {});
    // Runs several statements separated by semicolons, without parameters (schema scripts).
    void executeScript(const QString& sql);
    qint64 lastInsertRowId() const;

    int userVersion();
    void setUserVersion(int version);
    bool tableExists(const QString& table);
    // Whether the main database has this table (a virtual one included, a view not), looked up in
    // the schema the connection has loaded rather than by a query: for checks made on every
    // query. A table another connection made or dropped is seen once this one has run a
    // statement since.
    bool hasTable(const QString& table);
    bool columnExists(const QString& table, const QString& column);

    // Runs fn inside a transaction: committed when fn returns, rolled back when it throws
    // (the exception goes on to the caller). Nested calls join the outer transaction.
    template <typename Fn>
    auto transaction(Fn&& fn, TransactionKind kind = TransactionKind::deferred)
    {
        if (m_transactionDepth > 0) {
            return fn();
        }
        begin(kind);
        try {
            if constexpr (std::is_void_v<decltype(fn())>) {
                fn();
                commit();
            } else {
                auto result = fn();
                commit();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

    bool inTransaction() const { return m_transactionDepth > 0; }

    // Whether this connection runs triggers (on when opened); other connections are not
    // affected. A statement prepared before a change is prepared again at its next run, so that
    // it runs the triggers as they are set then.
    void setTriggersEnabled(bool enabled);

    // How often this connection prepared or ran a statement that may change the table's rows
    // (an insert, update or delete, its triggers' included, or a drop or alter of the table),
    // whether it took effect or not: values kept in memory from the table are still its rows
    // while this stays the same. The table's name in any case; another connection's writes are
    // not counted.
    quint64 writesTo(const QString& table) const;

private:
    Database(std::unique_ptr<SQLite::Database> db, QString path, bool readOnly);
    class Statement;
    struct Prepared;
    struct Run;
    // The cached statement of the SQL, reset and unbound; or, while that one is being stepped by
    // forEachRow, a statement of its own for this run.
    Prepared prepare(const QString& sql);
    SQLite::Database& connection();
    void bindAll(Statement& statement, const SqlParams& params);
    void begin(TransactionKind kind);
    void commit();
    void rollback();

    struct Cache;
    struct WriteLog;
    std::unique_ptr<SQLite::Database> m_db;
    std::unique_ptr<Cache> m_cache;
    std::unique_ptr<WriteLog> m_writes;
    QString m_path;
    bool m_readOnly;
    int m_transactionDepth = 0;
};

} // namespace qm
