#include "core/database/database.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <list>
#include <QHash>
#include <unordered_map>

namespace qm {
namespace {

constexpr std::size_t kStatementCacheSize = 64;

QString sqliteMessage(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Binds one parameter (1-based index); SQLite's result code. Texts and blobs are bound in place
// (SQLite copies none of them): a blob from the parameter, which the caller keeps for the whole
// run, and a text from its UTF-8 form, kept in texts until the run's bindings are cleared.
int bindSqlParam(sqlite3_stmt* handle, int index, const SqlValue& v, std::vector<QByteArray>& texts)
{
    switch (v.storageClass()) {
    case StorageClass::null: return sqlite3_bind_null(handle, index);
    case StorageClass::integer: return sqlite3_bind_int64(handle, index, static_cast<sqlite3_int64>(v.integer()));
    case StorageClass::real: return sqlite3_bind_double(handle, index, v.real());
    case StorageClass::text: {
        const QByteArray& utf8 = texts.emplace_back(v.text().toUtf8());
        return sqlite3_bind_text(handle, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_STATIC);
    }
    case StorageClass::blob:
        return sqlite3_bind_blob(handle, index, v.blob().constData(), static_cast<int>(v.blob().size()), SQLITE_STATIC);
    }
    return SQLITE_MISUSE;
}

// Whether the UTF-8 bytes are all ASCII and spell the text.
bool sameAsciiText(const QString& text, QByteArrayView bytes)
{
    if (text.size() != bytes.size()) {
        return false;
    }
    const QChar* chars = text.constData();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte >= 0x80 || chars[i].unicode() != byte) {
            return false;
        }
    }
    return true;
}

// A table's name as the write log keys it: SQLite's names ignore the case of ASCII letters.
std::string foldedTableName(const char* name)
{
    std::string folded = name ? name : "";
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return folded;
}

} // namespace

// The writes of the connection by table. SQLite's authorizer names each table a statement may
// change while it prepares it (a trigger's statements and a truncating delete included, which
// its update hook would miss); the statement keeps those names and counts them again at every
// step.
struct Database::WriteLog {
    std::unordered_map<std::string, quint64> counts;
    // The names noted for the statement being prepared, if one is.
    std::vector<std::string>* preparing = nullptr;

    void count(const std::vector<std::string>& tables)
    {
        for (const std::string& table : tables) {
            ++counts[table];
        }
    }

    static int authorize(void* self, int action, const char* first, const char* second, const char*, const char*)
    {
        const char* table = nullptr;
        switch (action) {
        case SQLITE_INSERT:
        case SQLITE_UPDATE:
        case SQLITE_DELETE:
        case SQLITE_DROP_TABLE:
        case SQLITE_DROP_TEMP_TABLE: table = first; break;
        case SQLITE_ALTER_TABLE: table = second; break;
        default: return SQLITE_OK;
        }
        auto* log = static_cast<WriteLog*>(self);
        std::string name = foldedTableName(table);
        // Also counted now: a statement run as it is prepared (a script) or prepared again
        // within its step never reaches the statement's own count before it writes.
        ++log->counts[name];
        if (log->preparing && std::find(log->preparing->begin(), log->preparing->end(), name) == log->preparing->end()) {
            log->preparing->push_back(std::move(name));
        }
        return SQLITE_OK;
    }
};

// A prepared statement of the connection, finalised with it. Read through SQLite's own calls:
// a wrapper object per column would cost two atomic operations a value, and a row of 37 columns
// is read thousands of times a second while the map moves.
class Database::Statement {
public:
    Statement(sqlite3* db, sqlite3_stmt* handle, WriteLog& log, std::vector<std::string> writes)
        : m_db(db), m_handle(handle), m_log(log), m_writes(std::move(writes))
    {
    }
    ~Statement() { sqlite3_finalize(m_handle); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* handle() const { return m_handle; }
    // Being stepped by forEachRow, whose callback may run other statements.
    bool busy = false;
    // The UTF-8 forms of the texts bound for this run, which SQLite reads in place.
    std::vector<QByteArray> boundTexts;
    // Ends a run: resets the statement (letting go of its locks) and clears its bindings, so
    // that it never keeps pointers into values its caller has since let go of.
    void endRun()
    {
        sqlite3_reset(m_handle);
        sqlite3_clear_bindings(m_handle);
        boundTexts.clear();
    }
    [[noreturn]] void fail() const { throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(m_db))); }
    void check(int code) const
    {
        if (code != SQLITE_OK) {
            fail();
        }
    }
    // True while a row is ready; throws on an error, leaving the statement reset.
    bool step()
    {
        if (!m_writes.empty()) {
            m_log.count(m_writes);
        }
        const int code = sqlite3_step(m_handle);
        if (code == SQLITE_ROW) {
            return true;
        }
        if (code == SQLITE_DONE) {
            return false;
        }
        const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
        // Lets go of the statement's read or write lock now rather than at its next use.
        sqlite3_reset(m_handle);
        throw DatabaseError(message);
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_handle;
    WriteLog& m_log;
    // The tables the statement may write.
    std::vector<std::string> m_writes;
};

// Prepared statements by SQL text, least recently used dropped first: the aviation queries run
// the same few statements many times a second while the map moves.
// Each keeps the column names of its last result, so that the rows of every later result share
// them (and the layouts row models resolved from them) instead of naming each column again.
struct Database::Cache {
    std::list<QString> order;
    struct Hash {
        std::size_t operator()(const QString& s) const noexcept { return qHash(s); }
    };
    struct Entry {
        // Shared with a forEachRow stepping it, so that dropping it from the cache meanwhile
        // leaves it alive until that run ends.
        std::shared_ptr<Statement> statement;
        std::list<QString>::iterator position;
        std::shared_ptr<const RowColumns> columns;
        std::vector<QByteArray> rawNames;
        // Names the columns again when the statement's differ (SQLite prepares a statement again
        // after a schema change, and it may then name other columns).
        void refreshColumns(sqlite3_stmt* handle);
    };
    std::unordered_map<QString, Entry, Hash> statements;
};

Database::Database(std::unique_ptr<SQLite::Database> db, QString path, bool readOnly)
    : m_db(std::move(db)), m_cache(std::make_unique<Cache>()), m_writes(std::make_unique<WriteLog>()), m_path(std::move(path)),
      m_readOnly(readOnly)
{
    sqlite3_set_authorizer(m_db->getHandle(), &WriteLog::authorize, m_writes.get());
}

Database::~Database()
{
    // Statements must be finalised before the connection closes.
    m_cache.reset();
}

std::unique_ptr<Database> Database::open(const QString& path, OpenMode mode)
{
    const int flags = mode == OpenMode::readOnly ? SQLite::OPEN_READONLY : (SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    try {
        // One connection per thread (see the class): SQLite need not lock the connection around
        // every call, which for a row of 37 columns is some 150 lock pairs.
        auto db = std::make_unique<SQLite::Database>(path.toStdString(), flags | SQLITE_OPEN_NOMUTEX, 5000);
        return std::unique_ptr<Database>(new Database(std::move(db), path, mode == OpenMode::readOnly));
    } catch (const SQLite::Exception& e) {
        throw DatabaseError(QStringLiteral("Cannot open database %1: %2").arg(path, sqliteMessage(e)));
    }
}

void Database::close()
{
    if (!m_db) {
        return;
    }
    // Statements must be finalised before the connection closes.
    m_cache->statements.clear();
    m_cache->order.clear();
    m_db.reset();
    m_transactionDepth = 0;
}

SQLite::Database& Database::connection()
{
    if (!m_db) {
        throw DatabaseError(QStringLiteral("database is closed"));
    }
    return *m_db;
}

std::unique_ptr<Database> Database::openInMemory() { return open(QStringLiteral(":memory:"), OpenMode::readWrite); }

void Database::Cache::Entry::refreshColumns(sqlite3_stmt* handle)
{
    Entry& entry = *this;
    const int count = sqlite3_column_count(handle);
    bool sameNames = entry.columns && static_cast<int>(entry.rawNames.size()) == count;
    for (int c = 0; sameNames && c < count; ++c) {
        sameNames = entry.rawNames[static_cast<std::size_t>(c)] == sqlite3_column_name(handle, c);
    }
    if (!sameNames) {
        std::vector<QString> names;
        names.reserve(count);
        entry.rawNames.clear();
        for (int c = 0; c < count; ++c) {
            entry.rawNames.emplace_back(sqlite3_column_name(handle, c));
            names.push_back(QString::fromUtf8(entry.rawNames.back()));
        }
        entry.columns = std::make_shared<const RowColumns>(std::move(names));
    }
}

struct Database::Prepared {
    std::shared_ptr<Statement> statement;
    // The cache's entry, or null for a statement of this run alone.
    Cache::Entry* entry = nullptr;
};

Database::Prepared Database::prepare(const QString& sql)
{
    auto it = m_cache->statements.find(sql);
    if (it != m_cache->statements.end() && !it->second.statement->busy) {
        m_cache->order.splice(m_cache->order.begin(), m_cache->order, it->second.position);
        Statement& statement = *it->second.statement;
        // sqlite3_reset answers the error of the statement's last run; that error was reported
        // then, and must not fail this new run. Its bindings were cleared as it ended.
        sqlite3_reset(statement.handle());
        return {it->second.statement, &it->second};
    }
    sqlite3* db = connection().getHandle();
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* handle = nullptr;
    std::vector<std::string> writes;
    m_writes->preparing = &writes;
    const int prepared = sqlite3_prepare_v3(db, text.constData(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT, &handle, nullptr);
    m_writes->preparing = nullptr;
    if (prepared != SQLITE_OK) {
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    if (!handle) {
        // Only blanks or comments: nothing to run.
        throw DatabaseError(QStringLiteral("Statement was not prepared."));
    }
    auto statement = std::make_shared<Statement>(db, handle, *m_writes, std::move(writes));
    if (it != m_cache->statements.end()) {
        // The cached one is in use further up the stack.
        return {std::move(statement), nullptr};
    }
    if (m_cache->statements.size() >= kStatementCacheSize) {
        m_cache->statements.erase(m_cache->order.back());
        m_cache->order.pop_back();
    }
    m_cache->order.push_front(sql);
    auto& slot = m_cache->statements[sql];
    slot = {std::move(statement), m_cache->order.begin(), nullptr, {}};
    return {slot.statement, &slot};
}

void Database::bindAll(Statement& statement, const SqlParams& params)
{
    statement.boundTexts.reserve(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
        statement.check(bindSqlParam(statement.handle(), static_cast<int>(i) + 1, params[i], statement.boundTexts));
    }
}

// Ends the statement's run however the run ends (done, an error, an exception from a callback).
struct Database::Run {
    Statement& statement;
    explicit Run(Statement& s) : statement(s) { statement.busy = true; }
    ~Run()
    {
        statement.endRun();
        statement.busy = false;
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
};

RowCursor::RowCursor(sqlite3_stmt* statement, const std::shared_ptr<const RowColumns>& columns)
    : m_statement(statement)
    , m_columns(&columns)
    , m_count(sqlite3_column_count(statement))
    , m_cells(static_cast<std::size_t>(m_count), nullptr)
{
}

void RowCursor::nextRow() const { std::fill(m_cells.begin(), m_cells.end(), nullptr); }

// The value object of a result column stays the same until the next step, and a connection is
// used by one thread only (it is opened without SQLite's mutex), so reading it through the value
// calls is safe; it spares the two calls of SQLite's column readers' own lookup per read.
sqlite3_value* RowCursor::cell(int column) const
{
    if (column < 0 || column >= m_count) {
        return nullptr;
    }
    sqlite3_value*& cell = m_cells[static_cast<std::size_t>(column)];
    if (!cell) {
        cell = sqlite3_column_value(m_statement, column);
    }
    return cell;
}

StorageClass RowCursor::storageClass(int column) const
{
    sqlite3_value* value = cell(column);
    switch (value ? sqlite3_value_type(value) : SQLITE_NULL) {
    case SQLITE_INTEGER: return StorageClass::integer;
    case SQLITE_FLOAT: return StorageClass::real;
    case SQLITE_TEXT: return StorageClass::text;
    case SQLITE_BLOB: return StorageClass::blob;
    default: return StorageClass::null;
    }
}

qint64 RowCursor::integer(int column) const
{
    sqlite3_value* value = cell(column);
    return value ? sqlite3_value_int64(value) : 0;
}

double RowCursor::number(int column) const
{
    sqlite3_value* value = cell(column);
    return value ? sqlite3_value_double(value) : 0.0;
}

QByteArrayView RowCursor::utf8(int column) const
{
    sqlite3_value* value = cell(column);
    if (!value) {
        return {};
    }
    // The text first: converting a value to text may change its size in bytes.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text ? QByteArrayView(text, sqlite3_value_bytes(value)) : QByteArrayView();
}

QString RowCursor::text(int column) const
{
    const QByteArrayView bytes = utf8(column);
    if (column < 0 || column >= m_count) {
        return QString::fromUtf8(bytes.data(), bytes.size());
    }
    if (m_recentTexts.empty()) {
        m_recentTexts.resize(static_cast<std::size_t>(m_count));
    }
    RecentTexts& recent = m_recentTexts[static_cast<std::size_t>(column)];
    for (std::size_t i = 0; i < recent.size() && !recent[i].isNull(); ++i) {
        if (sameAsciiText(recent[i], bytes)) {
            // Latest first, so that a column holding one text throughout finds it at once.
            std::rotate(recent.begin(), recent.begin() + static_cast<std::ptrdiff_t>(i), recent.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return recent.front();
        }
    }
    std::rotate(recent.begin(), recent.end() - 1, recent.end());
    recent.front() = QString::fromUtf8(bytes.data(), bytes.size());
    return recent.front();
}

SqlValue RowCursor::value(int column) const
{
    switch (storageClass(column)) {
    case StorageClass::integer: return SqlValue(static_cast<long long>(integer(column)));
    case StorageClass::real: return SqlValue(number(column));
    case StorageClass::text: return SqlValue(text(column));
    case StorageClass::blob: {
        sqlite3_value* blob = cell(column);
        const auto* data = static_cast<const char*>(sqlite3_value_blob(blob));
        return SqlValue(QByteArray(data, sqlite3_value_bytes(blob)));
    }
    case StorageClass::null: break;
    }
    return SqlValue();
}

Row RowCursor::row() const
{
    const int count = columnCount();
    std::vector<SqlValue> values;
    values.reserve(static_cast<std::size_t>(count));
    for (int c = 0; c < count; ++c) {
        values.push_back(value(c));
    }
    return Row(columnTable(), std::move(values));
}

void Database::forEachRow(const QString& sql, const SqlParams& params, const std::function<void(const RowCursor&)>& fn)
{
    const Prepared prepared = prepare(sql);
    Statement& statement = *prepared.statement;
    // The statement lets go of its read lock and is free for the next run however this one ends.
    const Run run(statement);
    bindAll(statement, params);
    // Kept here: the callback's own statements may drop the cache's entry.
    std::shared_ptr<const RowColumns> columns;
    {
        Cache::Entry ownEntry;
        Cache::Entry& entry = prepared.entry ? *prepared.entry : ownEntry;
        entry.refreshColumns(statement.handle());
        columns = entry.columns;
    }
    const RowCursor cursor(statement.handle(), columns);
    while (statement.step()) {
        cursor.nextRow();
        fn(cursor);
    }
}

std::vector<Row> Database::query(const QString& sql, const SqlParams& params)
{
    const Prepared prepared = prepare(sql);
    Statement& statement = *prepared.statement;
    // A statement of this run alone keeps its column names here.
    Cache::Entry ownEntry;
    Cache::Entry& entry = prepared.entry ? *prepared.entry : ownEntry;
    const Run run(statement);
    bindAll(statement, params);
    sqlite3_stmt* handle = statement.handle();
    std::vector<Row> rows;
    entry.refreshColumns(handle);
    const RowCursor cursor(handle, entry.columns);
    while (statement.step()) {
        cursor.nextRow();
        rows.push_back(cursor.row());
    }
    return rows;
}

std::optional<Row> Database::queryOne(const QString& sql, const SqlParams& params)
{
    auto rows = query(sql, params);
    if (rows.empty()) {
        return std::nullopt;
    }
    return std::move(rows.front());
}

void Database::setTriggersEnabled(bool enabled)
{
    sqlite3* db = connection().getHandle();
    if (sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, enabled ? 1 : 0, static_cast<int*>(nullptr)) != SQLITE_OK) {
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
    }
}

int Database::execute(const QString& sql, const SqlParams& params)
{
    const Prepared prepared = prepare(sql);
    Statement& statement = *prepared.statement;
    {
        const Run run(statement);
        bindAll(statement, params);
        while (statement.step()) {
        }
    }
    return connection().getChanges();
}

void Database::executeScript(const QString& sql)
{
    try {
        connection().exec(sql.toStdString());
    } catch (const SQLite::Exception& e) {
        throw DatabaseError(sqliteMessage(e));
    }
}

quint64 Database::writesTo(const QString& table) const
{
    const auto it = m_writes->counts.find(foldedTableName(table.toUtf8().constData()));
    return it == m_writes->counts.end() ? 0 : it->second;
}

qint64 Database::lastInsertRowId() const
{
    if (!m_db) {
        throw DatabaseError(QStringLiteral("database is closed"));
    }
    return m_db->getLastInsertRowid();
}

int Database::userVersion()
{
    auto row = queryOne(QStringLiteral("PRAGMA user_version"));
    return row ? static_cast<int>(row->integer(QStringLiteral("user_version"))) : 0;
}

void Database::setUserVersion(int version)
{
    // PRAGMA takes no parameters; the value is an integer, never outside text.
    executeScript(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

bool Database::tableExists(const QString& table)
{
    return queryOne(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view') AND name = ?"), {table}).has_value();
}

bool Database::hasTable(const QString& table)
{
    const QByteArray name = table.toUtf8();
    return sqlite3_table_column_metadata(connection().getHandle(), "main", name.constData(), nullptr, nullptr, nullptr, nullptr,
               nullptr, nullptr) == SQLITE_OK;
}

bool Database::columnExists(const QString& table, const QString& column)
{
    return queryOne(QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE name = ?"), {table, column}).has_value();
}

void Database::begin(TransactionKind kind)
{
    switch (kind) {
    case TransactionKind::deferred: executeScript(QStringLiteral("BEGIN DEFERRED")); break;
    case TransactionKind::immediate: executeScript(QStringLiteral("BEGIN IMMEDIATE")); break;
    case TransactionKind::exclusive: executeScript(QStringLiteral("BEGIN EXCLUSIVE")); break;
    }
    ++m_transactionDepth;
}

void Database::commit()
{
    // A failed COMMIT leaves the transaction open; the caller's rollback closes it.
    executeScript(QStringLiteral("COMMIT"));
    --m_transactionDepth;
}

void Database::rollback()
{
    --m_transactionDepth;
    try {
        executeScript(QStringLiteral("ROLLBACK"));
    } catch (const DatabaseError&) {
        // SQLite may already have rolled back on its own (e.g. after a full disk).
    }
}

} // namespace qm
