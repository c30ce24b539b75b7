#include "data/aviation/aviation_file_swap.h"

#include "core/database/database.h"
#include "core/database/downloaded_database.h"
#include "data/aviation/aviation_query_indexes.h"
#include "data/aviation/aviation_schema.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <filesystem>
#include <system_error>

namespace qm {

AviationFileSwap::AviationFileSwap(QString path) : m_path(std::move(path)) {}

QString AviationFileSwap::tmpPath() const { return m_path + QStringLiteral(".tmp"); }

void AviationFileSwap::removeSideFiles(const QString& path)
{
    for (const QString& suffix : {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile::remove(path + suffix);
    }
}

void AviationFileSwap::checkSource(const QString& sourcePath)
{
    DownloadedDatabase::Rules rules;
    // The tables the indexes and spatial trees are built from must be tables: a view there (an
    // endless one among them) would keep the import running while the copy grows. Their
    // columns are the index builders' to check, all but the airports' id.
    rules.tables = {{QStringLiteral("airports"), {QStringLiteral("id")}}};
    for (const char* name : {"fixes", "navaids", "obstacles", "airspace", "runways", "frequencies", "procedures", "procedure_waypoints",
                             "preferred_routes", "coded_departure_routes"}) {
        rules.tables.push_back({QString::fromLatin1(name), {}, false});
    }
    DownloadedDatabase::check(sourcePath, QStringLiteral("The aviation database ") + QFileInfo(sourcePath).fileName(), rules);
}

void AviationFileSwap::prepare(const QString& sourcePath, const QString& tmpPath)
{
    // Checked before it is copied: a refused file leaves no copy behind.
    checkSource(sourcePath);
    QFile::remove(tmpPath);
    removeSideFiles(tmpPath);
    QFile source(sourcePath);
    if (!source.copy(tmpPath)) {
        throw DatabaseError(QStringLiteral("Could not copy %1 to %2: %3").arg(sourcePath, tmpPath, source.errorString()));
    }
    try {
        // The copy keeps the source's permissions; the weather cache writes to this file.
        QFile::setPermissions(tmpPath, QFile::permissions(tmpPath) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        auto db = Database::open(tmpPath, Database::OpenMode::readWrite);
        if (!AviationSchema::hasAirportsTable(*db)) {
            throw DatabaseError(QStringLiteral("The database %1 has no airports table").arg(sourcePath));
        }
        // Reads the first row: a file that is not a database fails here rather than after the
        // swap.
        db->query(QStringLiteral("SELECT * FROM airports LIMIT 1"));
        AviationSchema::ensureWeatherCacheTables(*db);
        AviationQueryIndexes::ensure(*db);
        AviationQueryIndexes::ensureSpatialTrees(*db);
    } catch (...) {
        QFile::remove(tmpPath);
        removeSideFiles(tmpPath);
        throw;
    }
}

void AviationFileSwap::moveIntoPlace() const
{
    const QString tmp = tmpPath();
    removeSideFiles(m_path);
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(tmp.toStdU16String()), std::filesystem::path(m_path.toStdU16String()),
        error);
    if (error) {
        QFile::remove(tmp);
        throw DatabaseError(QStringLiteral("Could not move %1 to %2: %3")
                                .arg(tmp, m_path, QString::fromStdString(error.message())));
    }
}

void AviationFileSwap::removeAll() const
{
    removeSideFiles(m_path);
    QFile::remove(tmpPath());
    if (QFileInfo::exists(m_path)) {
        QFile file(m_path);
        if (!file.remove()) {
            throw DatabaseError(QStringLiteral("Could not delete %1: %2").arg(m_path, file.errorString()));
        }
    }
}

} // namespace qm
