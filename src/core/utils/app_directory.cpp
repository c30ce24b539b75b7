#include "core/utils/app_directory.h"

#include "core/log/app_logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

namespace qm {
namespace {

QString& overridePath()
{
    static QString path;
    return path;
}

QString platformDirectory()
{
    // Resolved once: the platform path must not change under running code.
    static const QString path = [] {
        if (QCoreApplication::applicationName().isEmpty()) {
            QCoreApplication::setApplicationName(QStringLiteral("Quillmarsh"));
        }
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    }();
    return path;
}

bool renameDataFolder(const QString& from, const QString& to, QString* error)
{
    std::error_code code;
    std::filesystem::rename(std::filesystem::path(from.toStdString()), std::filesystem::path(to.toStdString()), code);
    if (code && error) {
        *error = QString::fromStdString(code.message());
    }
    return !code;
}

} // namespace

QString getAppDataDirectory()
{
    const QString path = overridePath().isEmpty() ? platformDirectory() : overridePath();
    QDir().mkpath(path);
    return path;
}

void setAppDataDirectoryOverride(const QString& path) { overridePath() = path; }

std::optional<QString> migrateFromDocumentsDirectory(const QString& documentsDirectory, const QString& appDataDirectory,
                                                     const FolderRename& rename)
{
    const QString source = QDir::cleanPath(documentsDirectory);
    const QString target = QDir::cleanPath(appDataDirectory);
    if (source.isEmpty() || target.isEmpty() || source == target) {
        return std::nullopt;
    }
    bool moved = false;
    for (const QString& name : kMigratedDataFolders) {
        const QString oldPath = QDir(source).filePath(name);
        const QString newPath = QDir(target).filePath(name);
        if (!QFileInfo::exists(oldPath) || QFileInfo::exists(newPath)) {
            continue;
        }
        QString error;
        const bool ok = rename ? rename(oldPath, newPath, &error) : renameDataFolder(oldPath, newPath, &error);
        if (ok) {
            AppLogger::debug(QStringLiteral("AppDirectory"), QStringLiteral("Migrated %1 from %2 to %3").arg(name, oldPath, newPath));
            moved = true;
        } else {
            AppLogger::debug(QStringLiteral("AppDirectory"), QStringLiteral("Could not migrate %1: %2").arg(name, error));
        }
    }
    return moved ? std::optional<QString>(source) : std::nullopt;
}

} // namespace qm
