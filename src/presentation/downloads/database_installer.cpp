#include "presentation/downloads/database_installer.h"

#include "core/database/database.h"
#include "core/database/downloaded_database.h"
#include "core/database/row.h"
#include "core/utils/run_in_worker.h"
#include "data/downloads/data_download_service.h"
#include "data/downloads/data_repository_impl.h"
#include "data/fbo/fbo_repository.h"
#include "data/terrain/terrain_service.h"
#include "platform/downloader/gunzip_file.h"
#include "presentation/downloads/data_install_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonValue>
#include <QPointer>

namespace qm {
namespace {

// Per-kind facts of the databases that replace a file in use.
struct DatabaseInstallKind {
    const char* label; // "FBO", "Registry", "Terrain"
    const char* progressText;
    const char* checksumMessage;
    const char* folder;
    const char* file;
    const char* decompressedLog;
    const char* failureLog;
    const char* failureMessage;
};

const DatabaseInstallKind& databaseKind(DownloadType kind)
{
    static const DatabaseInstallKind terrain{"Terrain", "Decompressing terrain data...",
                                             "Terrain data failed checksum verification (download corrupted or stale) — will retry.",
                                             "terrain", "terrain.db", "Terrain decompressed: ", "Terrain decompression failed: ",
                                             "Failed to decompress terrain data: "};
    static const DatabaseInstallKind fbo{"FBO", "Decompressing FBO data...",
                                         "FBO data failed checksum verification (download corrupted or stale) — will retry.", "fbo",
                                         "fbo.db", "FBO data decompressed: ", "FBO decompression failed: ", "Failed to decompress FBO data: "};
    static const DatabaseInstallKind registry{"Registry", "Decompressing aircraft registry...",
                                              "Aircraft registry failed checksum verification (download corrupted or stale) — will retry.",
                                              "registry", "registry.db", "Registry data decompressed: ",
                                              "Registry decompression failed: ", "Failed to decompress aircraft registry: "};
    switch (kind) {
    case DownloadType::terrainData: return terrain;
    case DownloadType::fboData: return fbo;
    default: return registry;
    }
}

// Checks the unpacked file as every downloaded database is checked, so a file that is not a
// database (or holds triggers) never replaces a good one; its tables are its reader's to check.
void requireSqliteFile(const QString& path)
{
    DownloadedDatabase::check(path, QStringLiteral("The downloaded file ") + QFileInfo(path).fileName(), {});
}

// "corrections_merged_through" of a new FBO directory, or none.
std::optional<qint64> readCorrectionsWatermark(const QString& path, QString* error)
{
    try {
        auto db = Database::open(path, Database::OpenMode::readOnly);
        const auto row = db->queryOne(QStringLiteral("SELECT value FROM scrape_metadata WHERE key = 'corrections_merged_through'"));
        if (!row) {
            return std::nullopt;
        }
        QString text;
        try {
            text = row->optText(QStringLiteral("value")).value_or(QString());
        } catch (const std::exception&) {
            text = QString::number(row->integer(QStringLiteral("value")));
        }
        bool ok = false;
        const qint64 value = text.trimmed().toLongLong(&ok);
        if (!ok || value <= 0) {
            return std::nullopt;
        }
        return value;
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

DatabaseInstallOutcome installAbandoned() { return {}; }

DatabaseInstallOutcome installFailed(QString message)
{
    DatabaseInstallOutcome outcome;
    outcome.kind = DatabaseInstallOutcome::Kind::failed;
    outcome.message = std::move(message);
    return outcome;
}

} // namespace

DatabaseInstaller::DatabaseInstaller(Services services, Clock& clock, std::function<bool()> closed, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_clock(clock), m_closed(std::move(closed))
{
}

QString DatabaseInstaller::progressText(DownloadType kind) { return QString::fromUtf8(databaseKind(kind).progressText); }

void DatabaseInstaller::releaseReaders(DownloadType kind)
{
    if (kind == DownloadType::terrainData && m_services.terrain) {
        m_services.terrain->invalidate();
    }
    if (kind == DownloadType::fboData && m_services.fbo) {
        m_services.fbo->directory().release();
    }
}

QCoro::Task<DatabaseInstallOutcome> DatabaseInstaller::install(BackgroundDownloadProgress report, DownloadType kind)
{
    QPointer<DatabaseInstaller> self = this;
    const DatabaseInstallKind& facts = databaseKind(kind);
    dataLog(QString::fromUtf8(facts.label) + QStringLiteral(" download complete, decompressing..."));
    const QString folder = QDir(m_services.appDataDirectory).filePath(QString::fromUtf8(facts.folder));
    const QString target = QDir(folder).filePath(QString::fromUtf8(facts.file));
    const QString staging = target + QStringLiteral(".tmp");
    const QString source = report.filePath;
    const QString expected = report.expectedSha256.trimmed().toLower();
    try {
        if (!expected.isEmpty()) {
            auto hashing = runInWorker([source] { return sha256Hex(source); });
            const QString actual = co_await std::move(hashing);
            if (gone(self)) {
                co_return installAbandoned();
            }
            if (actual != expected) {
                auto removing = runInWorker([source] { QFile::remove(source); });
                co_await std::move(removing);
                if (gone(self)) {
                    co_return installAbandoned();
                }
                co_return installFailed(QString::fromUtf8(facts.checksumMessage));
            }
        }
        // Unpacked beside the target and opened as SQLite before it replaces anything.
        auto unpacking = runInWorker([source, staging, folder] {
            QDir().mkpath(folder);
            const qint64 bytes = gunzipFile(source, staging);
            try {
                requireSqliteFile(staging);
            } catch (...) {
                QFile::remove(staging);
                throw DataInstallError(QStringLiteral("the unpacked file is not a readable database"));
            }
            return bytes;
        });
        const qint64 bytes = co_await std::move(unpacking);
        if (gone(self)) {
            co_return installAbandoned();
        }
        // Readers of the old file let go before it is replaced.
        releaseReaders(kind);
        if (kind == DownloadType::registryData && m_services.releaseRegistry) {
            auto releasing = m_services.releaseRegistry();
            co_await std::move(releasing);
            if (gone(self)) {
                co_return installAbandoned();
            }
        }
        auto placing = runInWorker([staging, target, source] {
            renameOver(staging, target);
            QFile::remove(source);
        });
        co_await std::move(placing);
        if (gone(self)) {
            co_return installAbandoned();
        }
        // And again once it is: a read during the move may have opened the old file.
        releaseReaders(kind);
        dataLog(QString::fromUtf8(facts.decompressedLog) + QString::number(bytes / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB"));

        std::optional<QString> version;
        if (kind == DownloadType::terrainData) {
            version = QStringLiteral("1.0");
        } else {
            const QJsonValue kept = report.metadata ? report.metadata->value(QStringLiteral("version")) : QJsonValue();
            if (kept.isString() && !kept.toString().isEmpty()) {
                version = kept.toString();
            } else {
                auto asking = kind == DownloadType::fboData ? m_services.downloads->getLatestFboVersion()
                                                            : m_services.downloads->getLatestRegistryVersion();
                version = co_await std::move(asking);
                if (gone(self)) {
                    co_return installAbandoned();
                }
            }
            if (!version) {
                version = m_clock.now().toLocalTime().date().toString(Qt::ISODate);
            }
        }
        const QDateTime now = m_clock.now().toLocalTime();
        InstalledDataVersion record;
        record.version = *version;
        record.cycleId = QString();
        record.effectiveDate = now;
        record.expirationDate = QDateTime(QDate(2099, 1, 1), QTime(0, 0));
        record.downloadedAt = now;
        record.status = DataVersionStatus::active;
        record.filePath = target;
        auto saving = m_services.repository->updateInstalledData([kind, record](InstalledData data) {
            InstalledData::Changes changes;
            if (kind == DownloadType::terrainData) {
                changes.activeTerrainData = record;
            } else if (kind == DownloadType::fboData) {
                changes.activeFboData = record;
            } else {
                changes.activeRegistryData = record;
            }
            return data.copyWith(changes);
        });
        Result<InstalledData> saved = co_await std::move(saving);
        if (gone(self)) {
            co_return installAbandoned();
        }
        if (kind == DownloadType::fboData) {
            auto reading = runInWorker([target] {
                QString error;
                std::optional<qint64> watermark = readCorrectionsWatermark(target, &error);
                return std::pair{watermark, error};
            });
            const auto [watermark, error] = co_await std::move(reading);
            if (gone(self)) {
                co_return installAbandoned();
            }
            if (!error.isEmpty()) {
                dataLog(QStringLiteral("corrections watermark read failed: ") + error);
            } else if (watermark && m_services.fbo) {
                auto moving = m_services.fbo->onArtifactInstalled(*watermark);
                co_await std::move(moving);
                if (gone(self)) {
                    co_return installAbandoned();
                }
                dataLog(QStringLiteral("corrections watermark -> ") + QString::number(*watermark));
            }
        }
        if (!saved.isSuccess()) {
            co_return installFailed(QStringLiteral("The data was installed but could not be recorded: ") + saved.failure().message());
        }
        DatabaseInstallOutcome outcome;
        outcome.kind = DatabaseInstallOutcome::Kind::installed;
        outcome.installed = saved.value();
        co_return outcome;
    } catch (const std::exception& ex) {
        if (gone(self)) {
            co_return installAbandoned();
        }
        QFile::remove(staging);
        dataLog(QString::fromUtf8(facts.failureLog) + dataErrorText(ex));
        co_return installFailed(QString::fromUtf8(facts.failureMessage) + dataErrorText(ex));
    }
}

} // namespace qm
