#pragma once

#include "core/utils/clock.h"
#include "data/downloads/background_download_service.h"
#include "domain/downloads/installed_data.h"
#include "presentation/downloads/download_type.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace qm {

class DataDownloadService;
class DataRepositoryImpl;
class FboRepository;
class TerrainService;

// What an install of a replacing database came to.
struct DatabaseInstallOutcome {
    enum class Kind { installed, failed, abandoned };
    Kind kind = Kind::abandoned;
    InstalledData installed;  // installed: the record with the new file
    QString message;          // failed: the download's failure message
};

// Installs the databases that replace a file in use: terrain, the FBO directory and the aircraft
// registry. The download is checked against its digest, unpacked beside the file, opened as
// SQLite, and renamed into place once the old file's readers let go, so a failed install leaves
// the previous file working. Then the version is recorded and, for the FBO directory, the
// corrections watermark handed on.
class DatabaseInstaller : public QObject {
    Q_OBJECT
public:
    struct Services {
        DataRepositoryImpl* repository = nullptr;
        DataDownloadService* downloads = nullptr;
        // Null where nothing reads terrain or FBO data.
        TerrainService* terrain = nullptr;
        FboRepository* fbo = nullptr;
        // Closes the registry's readers before its file is replaced; may be empty.
        std::function<QCoro::Task<void>()> releaseRegistry;
        QString appDataDirectory;
    };

    // `closed`: whether the owner no longer wants the answer; the install then stops where it is.
    DatabaseInstaller(Services services, Clock& clock, std::function<bool()> closed, QObject* parent = nullptr);

    static bool installs(DownloadType kind)
    {
        return kind == DownloadType::terrainData || kind == DownloadType::fboData || kind == DownloadType::registryData;
    }
    // The download status while the kind unpacks.
    static QString progressText(DownloadType kind);

    QCoro::Task<DatabaseInstallOutcome> install(BackgroundDownloadProgress report, DownloadType kind);

private:
    static bool gone(const QPointer<DatabaseInstaller>& self) { return !self || self->m_closed(); }
    void releaseReaders(DownloadType kind);

    Services m_services;
    Clock& m_clock;
    std::function<bool()> m_closed;
};

} // namespace qm
