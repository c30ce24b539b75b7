#include "data/plates/plates_local_data_source_impl.h"

#include "core/database/database.h"
#include "core/database/insert_or_replace.h"
#include "core/database/open_versioned.h"
#include "core/log/app_logger.h"
#include "core/utils/run_in_worker.h"
#include "core/utils/single_flight.h"
#include "data/plates/plates_schema.h"

#include <QDir>
#include <QFileInfo>

#include <map>
#include <memory>

namespace qm {
namespace {

const QString kFileName = QStringLiteral("plates.db");
const QString kPlates = QStringLiteral("plates");
const QString kGeoref = QStringLiteral("plate_georef");
const QString kBundles = QStringLiteral("plate_state_bundles");

// The connection of one plates file, shared by every instance on that file.
struct Slot {
    std::shared_ptr<Database> db;
    SingleFlight<std::shared_ptr<Database>> opening;
};

// Reached from the UI thread only.
std::shared_ptr<Slot> slotFor(const QString& path)
{
    static std::map<QString, std::shared_ptr<Slot>> slots;
    std::shared_ptr<Slot>& slot = slots[path];
    if (!slot) {
        slot = std::make_shared<Slot>();
    }
    return slot;
}

// Runs on a worker thread; the connection is handed to the UI thread only once this returns.
std::shared_ptr<Database> openAndMigrate(const QString& directory, const QString& path)
{
    if (!QDir().mkpath(directory)) {
        throw DatabaseError(QStringLiteral("Cannot create the directory %1").arg(directory));
    }
    return openVersioned(path, PlatesSchema::versioned());
}

// Off the UI thread, so a locked or slow file never stalls it.
QCoro::Task<std::shared_ptr<Database>> openOffThread(QString directory, QString path)
{
    AppLogger::debug(QStringLiteral("PlatesDataSource"), QStringLiteral("Opening plates database at ") + path);
    auto opened = runInWorker([directory, path] { return openAndMigrate(directory, path); });
    co_return co_await std::move(opened);
}

QCoro::Task<Database*> connectionFor(QString directory)
{
    const QString path = QDir::cleanPath(QFileInfo(QDir(directory), kFileName).absoluteFilePath());
    const std::shared_ptr<Slot> slot = slotFor(path);
    if (slot->db) {
        co_return slot->db.get();
    }
    // Callers that arrive while the file opens wait for that opening and share its outcome; a
    // failed one leaves the slot empty for the next caller to try again.
    auto opening = slot->opening.run([directory, path] { return openOffThread(directory, path); });
    std::shared_ptr<Database> db = co_await std::move(opening);
    if (!slot->db) {
        slot->db = std::move(db);
    }
    co_return slot->db.get();
}

template <typename T>
std::vector<T> readAll(const std::vector<Row>& rows)
{
    std::vector<T> records;
    records.reserve(rows.size());
    for (const Row& row : rows) {
        records.push_back(T::fromMap(row));
    }
    return records;
}

// One transaction for the whole list: all rows are stored or none.
template <typename T>
void insertAll(Database& db, const QString& table, const std::vector<T>& items)
{
    db.transaction([&] {
        for (const T& item : items) {
            insertOrReplace(db, table, item.toMap());
        }
    });
}

// A state's rows (thousands of them) are written on a worker over a connection of its own, so
// neither the statements nor the commit's flush to disk hold the UI thread. The file is opened
// (and migrated) by the shared connection first.
std::unique_ptr<Database> openPlatesWriter(const QString& path) { return Database::open(path, Database::OpenMode::readWrite); }

// Separators at the end of a root say nothing about where it is; without them the prefix test
// can demand a separator (or the end) right after the root.
QString withoutTrailingSeparators(QString root)
{
    while (root.endsWith(QLatin1Char('/')) || root.endsWith(QLatin1Char('\\'))) {
        root.chop(1);
    }
    return root;
}

} // namespace

PlatesLocalDataSourceImpl::PlatesLocalDataSourceImpl(QString directory) : m_directory(std::move(directory)) {}

QCoro::Task<Database*> PlatesLocalDataSourceImpl::database() const
{
    return connectionFor(m_directory);
}

QCoro::Task<std::vector<Plate>> PlatesLocalDataSourceImpl::getPlatesForAirport(QString airportId)
{
    Database* db = co_await database();
    co_return readAll<Plate>(db->query(QStringLiteral("SELECT * FROM plates WHERE airport_id = ? ORDER BY type, name"),
                                       {airportId.toUpper()}));
}

QCoro::Task<std::vector<Plate>> PlatesLocalDataSourceImpl::getPlatesForAirportByType(QString airportId)
{
    Database* db = co_await database();
    co_return readAll<Plate>(db->query(QStringLiteral("SELECT * FROM plates WHERE airport_id = ? AND type = ? ORDER BY name"),
                                       {airportId.toUpper(), storedText(PlateType::approach)}));
}

QCoro::Task<std::optional<PlateGeoref>> PlatesLocalDataSourceImpl::getGeorefForPlate(QString plateId)
{
    Database* db = co_await database();
    const std::optional<Row> row = db->queryOne(QStringLiteral("SELECT * FROM plate_georef WHERE plate_id = ? LIMIT 1"), {plateId});
    if (!row) {
        co_return std::nullopt;
    }
    co_return PlateGeoref::fromMap(*row);
}

QCoro::Task<bool> PlatesLocalDataSourceImpl::hasPlatesForAirport(QString airportId)
{
    Database* db = co_await database();
    const std::optional<Row> counted =
        db->queryOne(QStringLiteral("SELECT COUNT(*) as count FROM plates WHERE airport_id = ?"), {airportId.toUpper()});
    const qint64 count = counted ? counted->optInteger(QStringLiteral("count")).value_or(0) : 0;
    AppLogger::debug(QStringLiteral("PlatesDataSource"), QStringLiteral("hasPlates for %1 -> count=%2").arg(airportId, QString::number(count)));
    const std::optional<Row> all = db->queryOne(QStringLiteral("SELECT COUNT(*) as count FROM plates"));
    const qint64 total = all ? all->optInteger(QStringLiteral("count")).value_or(0) : 0;
    AppLogger::debug(QStringLiteral("PlatesDataSource"), QStringLiteral("Total plates in database: %1").arg(total));
    co_return count > 0;
}

QCoro::Task<std::vector<PlateStateBundle>> PlatesLocalDataSourceImpl::getDownloadedBundles()
{
    Database* db = co_await database();
    co_return readAll<PlateStateBundle>(db->query(QStringLiteral("SELECT * FROM plate_state_bundles ORDER BY state")));
}

QCoro::Task<void> PlatesLocalDataSourceImpl::insertPlates(std::vector<Plate> plates)
{
    if (plates.empty()) {
        co_return;
    }
    Database* db = co_await database();
    auto writing = runInWorker([path = db->path(), plates = std::move(plates)] {
        const auto worker = openPlatesWriter(path);
        insertAll(*worker, kPlates, plates);
    });
    co_await std::move(writing);
}

QCoro::Task<void> PlatesLocalDataSourceImpl::insertGeorefs(std::vector<PlateGeoref> georefs)
{
    if (georefs.empty()) {
        co_return;
    }
    Database* db = co_await database();
    auto writing = runInWorker([path = db->path(), georefs = std::move(georefs)] {
        const auto worker = openPlatesWriter(path);
        insertAll(*worker, kGeoref, georefs);
    });
    co_await std::move(writing);
}

QCoro::Task<void> PlatesLocalDataSourceImpl::insertBundle(PlateStateBundle bundle)
{
    Database* db = co_await database();
    insertOrReplace(*db, kBundles, bundle.toMap());
}

QCoro::Task<void> PlatesLocalDataSourceImpl::deletePlatesForState(QString state)
{
    Database* db = co_await database();
    auto deleting = runInWorker([path = db->path(), key = state.toUpper()] {
        const auto worker = openPlatesWriter(path);
        // Georeferences go first, in the same transaction: a plate id that comes back in a later
        // bundle must not find the old bundle's transform still waiting for it.
        worker->transaction([&] {
            worker->execute(QStringLiteral("DELETE FROM plate_georef WHERE plate_id IN (SELECT id FROM plates WHERE state = ?)"), {key});
            worker->execute(QStringLiteral("DELETE FROM plates WHERE state = ?"), {key});
        });
    });
    co_await std::move(deleting);
}

QCoro::Task<void> PlatesLocalDataSourceImpl::deleteGeorefForState(QString state)
{
    Database* db = co_await database();
    auto deleting = runInWorker([path = db->path(), key = state.toUpper()] {
        const auto worker = openPlatesWriter(path);
        worker->execute(QStringLiteral("DELETE FROM plate_georef WHERE plate_id IN (SELECT id FROM plates WHERE state = ?)"), {key});
    });
    co_await std::move(deleting);
}

QCoro::Task<void> PlatesLocalDataSourceImpl::deleteBundle(QString state)
{
    Database* db = co_await database();
    db->execute(QStringLiteral("DELETE FROM plate_state_bundles WHERE state = ?"), {state.toUpper()});
}

QCoro::Task<void> PlatesLocalDataSourceImpl::rebasePaths(QString oldRoot, QString newRoot)
{
    const QString from = withoutTrailingSeparators(oldRoot);
    const QString to = withoutTrailingSeparators(newRoot);
    Database* db = co_await database();
    if (from.isEmpty()) {
        AppLogger::debug(QStringLiteral("PlatesDataSource"), QStringLiteral("no old root to rebase pdf_path from"));
        co_return;
    }
    // The root is compared as a plain prefix, never as a pattern; only that leading part is
    // replaced, so a later repetition of the root inside a path stays as it is. ASCII case and
    // the choice of separator are ignored, as the file system of the platform ignores them.
    db->execute(QStringLiteral(
                    "UPDATE plates SET pdf_path = ?2 || substr(pdf_path, length(?1) + 1)"
                    " WHERE pdf_path IS NOT NULL"
                    " AND replace(lower(substr(pdf_path, 1, length(?1))), '\\', '/') = replace(lower(?1), '\\', '/')"
                    " AND substr(pdf_path, length(?1) + 1, 1) IN ('', '/', '\\')"),
                {from, to});
    AppLogger::debug(QStringLiteral("PlatesDataSource"), QStringLiteral("rebased pdf_path from %1 to %2").arg(oldRoot, newRoot));
}

} // namespace qm
