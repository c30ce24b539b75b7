#include "app/start_up.h"

#include "core/database/database.h"
#include "core/log/app_logger.h"
#include "core/utils/app_directory.h"
#include "core/utils/clock.h"
#include "data/filing/fss_briefing_cache.h"
#include "data/plates/plates_local_data_source_impl.h"

#include <QLocale>

namespace qm {

void warmUpSqlite() { Database::openInMemory().reset(); }

void useApplicationLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

QCoro::Task<void> migrateDataFolders(QString documentsDirectory, QString appDataDirectory)
{
    // Briefings go the other way: releases before this one kept them in the application folder.
    FssBriefingCache(documentsDirectory, Clock::system()).adoptFilesFrom(appDataDirectory);
    const std::optional<QString> oldRoot = migrateFromDocumentsDirectory(documentsDirectory, appDataDirectory);
    if (!oldRoot) {
        co_return;
    }
    try {
        co_await PlatesLocalDataSourceImpl(appDataDirectory).rebasePaths(*oldRoot, appDataDirectory);
    } catch (const std::exception& error) {
        AppLogger::error(QStringLiteral("StartUp"), QStringLiteral("could not rebase the plate paths: ") + QString::fromStdString(error.what()));
    }
}

} // namespace qm
