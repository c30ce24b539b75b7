#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qm {

// The application-support directory that holds every file the system keeps. Same path on every
// call; created on first use.
QString getAppDataDirectory();

// Points getAppDataDirectory at another folder (tests use a temporary one); an empty path
// restores the platform's directory.
void setAppDataDirectoryOverride(const QString& path);

// Moves a folder; answers false with the reason in `error` when it could not.
using FolderRename = std::function<bool(const QString& from, const QString& to, QString* error)>;

// The data folders of older releases, in the order they are moved.
inline const QStringList kMigratedDataFolders = {QStringLiteral("charts"), QStringLiteral("charts_download"), QStringLiteral("plates"),
                                                 QStringLiteral("terrain"), QStringLiteral("fbo"), QStringLiteral("aviation_data")};

// Moves each data folder that exists in the documents directory and not yet in the application
// directory into the application directory; a folder that cannot be moved is logged and left, and
// the next ones are still tried. Answers the documents directory when at least one folder moved
// (so that stored paths below it can be rebased), else nothing. Without a rename, the file
// system's own is used.
std::optional<QString> migrateFromDocumentsDirectory(const QString& documentsDirectory, const QString& appDataDirectory,
                                                     const FolderRename& rename = {});

} // namespace qm
