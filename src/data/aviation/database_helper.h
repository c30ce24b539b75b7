#pragma once

#include "core/database/database.h"
#include "data/aviation/aviation_schema.h"
#include "data/aviation/database_connection_coordinator.h"

#include <qcoro/qcorotask.h>

#include <QFuture>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace qm {

class AirportRecordStore;
class TextSearchIndex;

// The one connection of the process to the aviation database "quillmarsh.db", which also holds
// the weather cache tables. A downloaded file is used as it is; without one, an empty database
// with a small versioned schema of its own is created (AviationSchema). Readers ask for
// `database()` before every operation and never keep the connection across a wait, so after an
// import the next query runs against the new file.
//
// All calls come from the UI thread. The first opening is single-flight, and while an import or
// a clear runs, requests for the connection wait for it and then receive the new connection
// (DatabaseConnectionCoordinator); the file itself is replaced through AviationFileSwap.
//
// When a file is opened or imported, work on worker threads prepares it for the map and the
// search: the R*Trees of airports, navaids and fixes where the file lacks them and can take them
// (AviationQueryIndexes::ensureSpatialTrees), the in-memory search indexes (TextSearchIndex) and
// the airports' records (AirportRecordStore). An import finishes only once they are in place, so
// the new file is never queried without them; on the file opened at start, queries do not wait
// for them and run as on a file without them until they are done. An import, a clear and the
// destructor wait for the work to finish.
class DatabaseHelper : public QObject {
    Q_OBJECT
public:
    static constexpr int kSchemaVersion = AviationSchema::kVersion;

    // A helper over the file "quillmarsh.db" in `directory` (created when missing).
    explicit DatabaseHelper(QString directory, QObject* parent = nullptr);
    ~DatabaseHelper() override;

    // The folder of the database, created with its parents when it does not exist.
    QString databaseDir() const;
    QString databasePath() const;

    // The open connection; opens the file on the first request and after it was closed. An error
    // of the opening reaches the caller and the next request tries again. The pointer is valid
    // until the next wait of the caller: do not keep it across a co_await.
    QCoro::Task<Database*> database();

    // Replaces the database with a copy of `sourcePath`, opens it and prepares it (see above)
    // before requests waiting for it go on. The copy is made and checked
    // (it opens and has an `airports` table) beside the live file before the live connection is
    // closed and the copy renamed into place, so a failed import leaves the previous database in
    // use. Throws DatabaseError saying why: "Source database file not found: " and the path when
    // there is no such file.
    QCoro::Task<> importDatabase(QString sourcePath);

    // Closes the connection and deletes the file; the next request creates a fresh skeleton.
    QCoro::Task<> clearAllData();

    // Closes the connection if one is open. Code still holding it gets "database is closed".
    QCoro::Task<> close();

    // Runs fn(Database&) on a worker thread with a read-only connection of its own to the
    // database file, for heavy reads (airspace geometry). fn receives copies of its input and
    // returns values; its exceptions reach the awaiter unchanged. An import or a clear waits for
    // running workers before it touches the file.
    template <typename Fn>
    auto readOnWorker(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn&, Database&>>
    {
        return m_connections.readOnWorker(std::move(fn));
    }

    // Values derived from the file behind the open connection (in-memory search indexes). The
    // generation changes whenever the connection is closed or replaced, and the values go with
    // it: a value made for an older generation is never stored.
    quint64 connectionGeneration() const { return m_connections.generation(); }
    // The search index stored under `key` for the open connection (possibly null: the table could
    // not be indexed), or nullopt while it is not built yet. An index whose build has finished is
    // taken up here, without waiting for the event loop to deliver the build's end.
    std::optional<std::shared_ptr<const TextSearchIndex>> searchIndex(const QString& key);
    // The airports' records of the file behind `db` (the open connection), or null while they
    // are not read yet, when the table could not be read whole, or once the connection wrote the
    // table since they were read: then the query on the file answers.
    std::shared_ptr<const AirportRecordStore> airportRecords(Database& db);
    // The stored value (possibly null), or nullopt when none is stored for this connection.
    template <typename T>
    std::optional<std::shared_ptr<const T>> derived(const QString& key) const
    {
        return m_connections.derived<T>(key);
    }
    template <typename T>
    void setDerived(const QString& key, quint64 generation, std::shared_ptr<const T> value)
    {
        m_connections.setDerived<T>(key, generation, std::move(value));
    }

    // The R*Tree the helper keeps beside a downloaded `obstacles` table (columns id = the
    // obstacle's rowid, min_lat, max_lat, min_lon, max_lon, min_agl, max_agl); absent when the
    // file has no obstacles or could not take it.
    static const QString& obstacleRtreeTable();

    // Returns once the preparation started for the open file (trees and search indexes) is done;
    // for tests and benchmarks, which compare answers with and without it.
    QCoro::Task<> indexesReady();

private:
    // Starts the preparation of the file behind `db`, the connection of `generation`.
    void startIndexWork(quint64 generation, const Database& db);
    QCoro::Task<> waitForIndexWork();
    using SearchIndexes = std::vector<std::pair<QString, std::shared_ptr<const TextSearchIndex>>>;
    // What a preparation made in memory.
    struct Derived {
        SearchIndexes searchIndexes;
        std::shared_ptr<const AirportRecordStore> airports;
    };
    struct SearchWork {
        QFuture<Derived> built;
        quint64 generation;
    };
    // Keeps what a finished preparation made for the open connection.
    void storeDerived(const SearchWork& work);
    // Takes up every finished preparation's values, without waiting for the event loop to
    // deliver their end: a caller that never returns to it between queries (a busy UI turn, a
    // benchmark) would otherwise keep answering from the file.
    void takeUpFinishedWork();

    QString m_directory;
    DatabaseConnectionCoordinator m_connections;
    std::vector<QFuture<void>> m_indexWork;
    std::vector<SearchWork> m_searchWork;
};

} // namespace qm
