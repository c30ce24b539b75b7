#include "data/aviation/database_helper.h"

#include "core/log/app_logger.h"
#include "core/utils/app_directory.h"
#include "data/aviation/aviation_file_swap.h"
#include "data/aviation/aviation_query_indexes.h"

#include <QDir>
#include <QFileInfo>

namespace qm {
namespace {

const QString kAviationDatabaseFileName = QStringLiteral("quillmarsh.db");

} // namespace

const QString& DatabaseHelper::obstacleRtreeTable() { return AviationQueryIndexes::obstacleRtreeTable(); }

DatabaseHelper::DatabaseHelper(QString directory, QObject* parent)
    : QObject(parent),
      m_directory(std::move(directory)),
      m_connections(
          [this] {
              auto db = AviationSchema::open(databasePath());
              AviationSchema::tuneConnection(*db);
              return db;
          },
          // Called on a worker thread: only the captured text, no member.
          [path = QDir(m_directory).filePath(kAviationDatabaseFileName)] {
              auto db = Database::open(path, Database::OpenMode::readOnly);
              AviationSchema::tuneConnection(*db);
              return db;
          })
{
}

DatabaseHelper::~DatabaseHelper() = default;

QString DatabaseHelper::databaseDir() const
{
    QDir().mkpath(m_directory);
    return m_directory;
}

QString DatabaseHelper::databasePath() const { return QDir(databaseDir()).filePath(kAviationDatabaseFileName); }

QCoro::Task<Database*> DatabaseHelper::database() { return m_connections.database(); }

QCoro::Task<> DatabaseHelper::close()
{
    m_connections.retire();
    co_return;
}

QCoro::Task<> DatabaseHelper::importDatabase(QString sourcePath)
{
    if (!QFileInfo(sourcePath).isFile()) {
        throw DatabaseError(QStringLiteral("Source database file not found: ") + sourcePath);
    }
    co_await m_connections.acquireExclusive();
    DatabaseConnectionCoordinator::ExclusiveGuard guard(m_connections);

    const AviationFileSwap swap(databasePath());
    auto prepare = [sourcePath, tmpPath = swap.tmpPath()] { AviationFileSwap::prepare(sourcePath, tmpPath); };
    auto prepared = runInWorker(std::move(prepare));
    co_await std::move(prepared);

    // Only now, with a checked copy in hand, is the live database let go.
    co_await m_connections.waitForWorkers();
    m_connections.retire();
    // On failure the previous file is still in place; the next request reopens it.
    swap.moveIntoPlace();
    const QString logSource = QStringLiteral("DatabaseHelper");
    AppLogger::debug(logSource, QStringLiteral("Database copied from ") + sourcePath + QStringLiteral(" to ") + swap.path());

    auto opened = Database::open(swap.path());
    AviationSchema::tuneConnection(*opened);
    Database* db = m_connections.adopt(std::move(opened));
    const std::optional<Row> count = db->queryOne(QStringLiteral("SELECT COUNT(*) AS count FROM airports"));
    AppLogger::debug(logSource,
        QStringLiteral("Database opened successfully with ") +
            (count ? count->optTextForm(QStringLiteral("count")).value_or(QStringLiteral("null")) : QStringLiteral("null")) +
            QStringLiteral(" airports"));
    AviationSchema::ensureWeatherCacheTables(*db);
    AppLogger::debug(logSource, QStringLiteral("Weather tables ensured after import"));
}

QCoro::Task<> DatabaseHelper::clearAllData()
{
    co_await m_connections.acquireExclusive();
    DatabaseConnectionCoordinator::ExclusiveGuard guard(m_connections);
    co_await m_connections.waitForWorkers();
    m_connections.retire();
    AviationFileSwap(databasePath()).removeAll();
}

} // namespace qm
