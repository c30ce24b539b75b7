#pragma once

#include "core/database/database.h"
#include "support/fake_http_server.h"
#include "support/gzip_fixture.h"
#include "support/sqlite_fixture.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace qm::test {

// A small aviation database as the data host serves it: one airport whose id names the cycle.
inline QByteArray aviationDatabaseBytes(const TempDir& dir, const QString& airportId)
{
    const QString path = dir.filePath(QStringLiteral("fixture_%1.db").arg(airportId));
    buildSqliteFile(path, QStringLiteral("CREATE TABLE airports (id TEXT PRIMARY KEY, icao_id TEXT, name TEXT, "
                                         "latitude REAL, longitude REAL);"
                                         "INSERT INTO airports VALUES ('%1', NULL, 'Field', 39.5, -104.8);")
                              .arg(airportId));
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    file.close();
    QFile::remove(path);
    return bytes;
}

// A manifest of one cycle whose aviation database is served at "/files/<file>".
inline QByteArray manifestJson(const QString& version, const QString& baseUrl, const QString& file, const QString& sha256,
                               const QString& effective = QStringLiteral("2025-01-23T09:00:00Z"))
{
    return QStringLiteral(R"({"version":"%1","cycle_id":"c%1","generated":"2025-01-10T06:30:00Z","effective_date":"%5",)"
                          R"("expiration_date":"2025-02-20T09:00:00Z","download_base_url":"%2/files",)"
                          R"("files":{"aviation_database":{"filename":"%3","size_bytes":100,"sha256":"%4"}}})")
        .arg(version, baseUrl, file, sha256, effective)
        .toUtf8();
}

// The files of a folder, recursively, as relative paths.
inline QStringList filesUnder(const QString& folder)
{
    QStringList out;
    const QDir dir(folder);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (info.isDir()) {
            for (const QString& inner : filesUnder(info.filePath())) {
                out.append(info.fileName() + QLatin1Char('/') + inner);
            }
        } else {
            out.append(info.fileName());
        }
    }
    return out;
}

} // namespace qm::test
