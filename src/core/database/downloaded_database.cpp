#include "core/database/downloaded_database.h"

#include "core/database/database.h"

#include <QElapsedTimer>
#include <QFile>

#include <sqlite3.h>

#include <memory>

namespace qm {
namespace {

struct Connection {
    sqlite3* db = nullptr;
    QElapsedTimer clock;
    qint64 budgetMs = 0;
    ~Connection() { sqlite3_close_v2(db); }
};

int pastBudget(void* context)
{
    const auto* connection = static_cast<const Connection*>(context);
    return connection->clock.elapsed() > connection->budgetMs ? 1 : 0;
}

class Refusal {
public:
    Refusal(QString what, Connection& connection) : m_what(std::move(what)), m_connection(connection) {}

    [[noreturn]] void fail(const QString& why) const { throw DatabaseError(m_what + QStringLiteral(" is refused: ") + why); }

    // The first column of every row as text; a failed or interrupted statement refuses the file.
    QStringList texts(const QByteArray& sql, const QList<QByteArray>& params = {}) const
    {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(m_connection.db, sql.constData(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) {
            failWithSqlite();
        }
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
        for (int i = 0; i < params.size(); ++i) {
            sqlite3_bind_text(raw, i + 1, params[i].constData(), static_cast<int>(params[i].size()), SQLITE_TRANSIENT);
        }
        QStringList out;
        for (;;) {
            const int step = sqlite3_step(raw);
            if (step == SQLITE_DONE) {
                return out;
            }
            if (step != SQLITE_ROW) {
                failWithSqlite();
            }
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
            out << (text ? QString::fromUtf8(text) : QString());
        }
    }

private:
    [[noreturn]] void failWithSqlite() const
    {
        if (sqlite3_errcode(m_connection.db) == SQLITE_INTERRUPT) {
            fail(QStringLiteral("reading it took longer than %1 ms").arg(m_connection.budgetMs));
        }
        fail(QString::fromUtf8(sqlite3_errmsg(m_connection.db)));
    }

    QString m_what;
    Connection& m_connection;
};

QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace

void DownloadedDatabase::check(const QString& path, const QString& what, const Rules& rules)
{
    Connection connection;
    connection.budgetMs = rules.budgetMs;
    const Refusal refusal(what, connection);
    {
        // SQLite opens anything and fails only at the first read; the header says at once.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            refusal.fail(QStringLiteral("cannot be read: ") + file.errorString());
        }
        if (file.read(16) != QByteArray("SQLite format 3\0", 16)) {
            refusal.fail(QStringLiteral("it is not a database (no SQLite header)"));
        }
    }
    if (sqlite3_open_v2(path.toUtf8().constData(), &connection.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        refusal.fail(QString::fromUtf8(connection.db ? sqlite3_errmsg(connection.db) : "cannot be opened"));
    }
    connection.clock.start();
    sqlite3_progress_handler(connection.db, 1'000, &pastBudget, &connection);

    if (rules.refuseTriggers) {
        const QStringList triggers = refusal.texts("SELECT name FROM sqlite_master WHERE type = 'trigger' LIMIT 1");
        if (!triggers.isEmpty()) {
            refusal.fail(QStringLiteral("it holds the trigger \"%1\"").arg(triggers.front()));
        }
    }
    for (const ExpectedTable& table : rules.tables) {
        const QStringList types = refusal.texts("SELECT type FROM sqlite_master WHERE name = ? COLLATE NOCASE AND type IN ('table', 'view') LIMIT 1",
                                                {table.name.toUtf8()});
        if (types.isEmpty()) {
            if (table.required) {
                refusal.fail(QStringLiteral("it has no %1 table").arg(table.name));
            }
            continue;
        }
        if (types.front() != QLatin1String("table")) {
            refusal.fail(QStringLiteral("\"%1\" is a %2, not a table").arg(table.name, types.front()));
        }
        const QStringList columns = refusal.texts("SELECT name FROM pragma_table_info(?)", {table.name.toUtf8()});
        for (const QString& column : table.columns) {
            if (!columns.contains(column, Qt::CaseInsensitive)) {
                refusal.fail(QStringLiteral("table \"%1\" has no column \"%2\"").arg(table.name, column));
            }
        }
        // One row read: a damaged page under the table fails here, not in the middle of use.
        refusal.texts(QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(quoted(table.name)).toUtf8());
    }
}

} // namespace qm
