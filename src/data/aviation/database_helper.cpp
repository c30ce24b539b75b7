#include "data/aviation/database_helper.h"

#include "core/log/app_logger.h"
#include "core/utils/app_directory.h"
#include "core/utils/run_in_worker.h"
#include "data/aviation/airport_record_store.h"
#include "data/aviation/aviation_file_swap.h"
#include "data/aviation/aviation_query_indexes.h"
#include "data/aviation/text_search_index.h"

#include <qcoro/qcorofuture.h>

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>

namespace qm {
namespace {

const QString kAviationDatabaseFileName = QStringLiteral("quillmarsh.db");
const QString kAirportsTable = QStringLiteral("airports");
const QString kAirportRecordsKey = QStringLiteral("records:airports");

// A worker's end or a reply may resume an import or a clear after the helper was torn down with
// the app: it stops there, before it touches anything of the helper.
void requireHelper(const QPointer<DatabaseHelper>& helper)
{
    if (!helper) {
        throw DatabaseError(QStringLiteral("The aviation database was closed while it was being replaced"));
    }
}

} // namespace

const QString& DatabaseHelper::obstacleRtreeTable() { return AviationQueryIndexes::obstacleRtreeTable(); }

DatabaseHelper::DatabaseHelper(QString directory, QObject* parent)
    : QObject(parent),
      m_directory(std::move(directory)),
      m_connections(
          [this] {
              auto db = AviationSchema::open(databasePath());
              AviationSchema::tuneConnection(*db);
              // Made for the current generation: a retirement moves it on.
              startIndexWork(m_connections.generation(), *db);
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

DatabaseHelper::~DatabaseHelper()
{
    // The workers hold nothing of this object, but a test or the app may delete the folder next.
    for (QFuture<void>& work : m_indexWork) {
        work.waitForFinished();
    }
}

void DatabaseHelper::startIndexWork(quint64 generation, const Database& connection)
{
    std::erase_if(m_indexWork, [](const QFuture<void>& work) { return work.isFinished(); });
    const QString path = databasePath();
    // Counted before the worker reads: a write made meanwhile leaves its records unused.
    const quint64 airportWrites = connection.writesTo(kAirportsTable);
    // One worker, trees first: the search reads would otherwise hold off the trees' commit, and
    // the pilot's reads with it. The trees need a connection that may write; a file that cannot
    // be written keeps the plain queries.
    QFuture<Derived> built = startInWorker([path, airportWrites] {
        try {
            auto db = Database::open(path, Database::OpenMode::readWrite);
            if (!db->isReadOnly()) {
                AviationQueryIndexes::ensureSpatialTrees(*db);
            }
        } catch (const std::exception& e) {
            AppLogger::debug(QStringLiteral("DatabaseHelper"), QStringLiteral("Could not prepare the spatial trees: ") + QString::fromUtf8(e.what()));
        }
        Derived derived;
        try {
            auto db = Database::open(path, Database::OpenMode::readOnly);
            AviationSchema::tuneConnection(*db);
            // The search first: the pilot's first keystroke waits for nothing, but it comes soon.
            derived.searchIndexes = TextSearchIndex::buildAll(*db);
            derived.airports = AirportRecordStore::build(*db, airportWrites);
        } catch (const std::exception& e) {
            AppLogger::debug(QStringLiteral("DatabaseHelper"), QStringLiteral("Could not build the search indexes: ") + QString::fromUtf8(e.what()));
        }
        return derived;
    });
    const SearchWork work{built, generation};
    std::erase_if(m_searchWork, [](const SearchWork& w) { return w.built.isFinished(); });
    m_searchWork.push_back(work);
    m_indexWork.push_back(QFuture<void>(built));
    // Stored on this thread, as soon as they are ready.
    auto* watcher = new QFutureWatcher<Derived>(this);
    connect(watcher, &QFutureWatcher<Derived>::finished, this, [this, watcher, work] {
        storeDerived(work);
        watcher->deleteLater();
    });
    watcher->setFuture(built);
}

void DatabaseHelper::storeDerived(const SearchWork& work)
{
    if (work.generation != m_connections.generation() || !work.built.isFinished() || work.built.resultCount() == 0) {
        return;
    }
    const Derived& derived = work.built.result();
    for (const auto& [key, index] : derived.searchIndexes) {
        if (!m_connections.derived<TextSearchIndex>(key)) {
            setDerived<TextSearchIndex>(key, work.generation, index);
        }
    }
    if (!m_connections.derived<AirportRecordStore>(kAirportRecordsKey)) {
        setDerived<AirportRecordStore>(kAirportRecordsKey, work.generation, derived.airports);
    }
}

void DatabaseHelper::takeUpFinishedWork()
{
    for (const SearchWork& work : m_searchWork) {
        if (work.built.isFinished()) {
            storeDerived(work);
        }
    }
}

std::optional<std::shared_ptr<const TextSearchIndex>> DatabaseHelper::searchIndex(const QString& key)
{
    std::optional<std::shared_ptr<const TextSearchIndex>> stored = derived<TextSearchIndex>(key);
    if (stored) {
        return stored;
    }
    takeUpFinishedWork();
    return derived<TextSearchIndex>(key);
}

std::shared_ptr<const AirportRecordStore> DatabaseHelper::airportRecords(Database& db)
{
    std::optional<std::shared_ptr<const AirportRecordStore>> stored = derived<AirportRecordStore>(kAirportRecordsKey);
    if (!stored) {
        takeUpFinishedWork();
        stored = derived<AirportRecordStore>(kAirportRecordsKey);
    }
    if (!stored || !*stored || (*stored)->writes() != db.writesTo(kAirportsTable) || !db.hasTable(kAirportsTable)) {
        return nullptr;
    }
    return *stored;
}

QCoro::Task<> DatabaseHelper::waitForIndexWork()
{
    QPointer<DatabaseHelper> self(this);
    // Kept in the list until they end, so that the destructor still waits for them.
    while (!m_indexWork.empty()) {
        QFuture<void> work = m_indexWork.back();
        co_await work;
        if (!self) {
            co_return;
        }
        std::erase_if(m_indexWork, [](const QFuture<void>& w) { return w.isFinished(); });
    }
}

QCoro::Task<> DatabaseHelper::indexesReady()
{
    QPointer<DatabaseHelper> self(this);
    co_await database();
    auto work = waitForIndexWork();
    co_await std::move(work);
    requireHelper(self);
    // Without waiting for the watchers' turn in the event loop.
    takeUpFinishedWork();
}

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
    QPointer<DatabaseHelper> self(this);
    co_await m_connections.acquireExclusive();
    DatabaseConnectionCoordinator::ExclusiveGuard guard(m_connections);

    const AviationFileSwap swap(databasePath());
    auto prepare = [sourcePath, tmpPath = swap.tmpPath()] { AviationFileSwap::prepare(sourcePath, tmpPath); };
    auto prepared = runInWorker(std::move(prepare));
    co_await std::move(prepared);
    requireHelper(self);

    // Only now, with a checked copy in hand, is the live database let go.
    co_await m_connections.waitForWorkers();
    requireHelper(self);
    auto indexWork = waitForIndexWork();
    co_await std::move(indexWork);
    requireHelper(self);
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
    // Part of the install: the requests waiting for the new file, and whoever announces it once
    // this returns, find its trees, search indexes and airports' records in place rather than a
    // quarter of a second of slow queries on the file.
    startIndexWork(m_connections.generation(), *db);
    auto indexed = waitForIndexWork();
    co_await std::move(indexed);
    requireHelper(self);
    takeUpFinishedWork();
}

QCoro::Task<> DatabaseHelper::clearAllData()
{
    QPointer<DatabaseHelper> self(this);
    co_await m_connections.acquireExclusive();
    DatabaseConnectionCoordinator::ExclusiveGuard guard(m_connections);
    co_await m_connections.waitForWorkers();
    requireHelper(self);
    auto indexWork = waitForIndexWork();
    co_await std::move(indexWork);
    requireHelper(self);
    m_connections.retire();
    // Finished work holds what it made of the deleted file (the airports' records among it).
    m_searchWork.clear();
    AviationFileSwap(databasePath()).removeAll();
}

} // namespace qm
