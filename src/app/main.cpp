#include "app/app_services.h"
#include "app/create_root_view.h"
#include "app/start_up.h"
#include "core/log/app_logger.h"
#include "core/utils/app_directory.h"
#include "data/downloads/background_download_service.h"
#include "platform/crash/crash_reporter.h"
#include "platform/crash/guarded_application.h"
#include "presentation/app/auth_aware_app.h"
#include "presentation/app/quillmarsh_app.h"
#include "presentation/common/app_theme.h"

#include <QStandardPaths>

#include <memory>

namespace {

// What start-up builds; the root view goes before the services it uses.
struct RunningApp {
    qm::ErrorReporter* errorReporter = nullptr;
    std::unique_ptr<qm::AppServices> services;
    std::unique_ptr<qm::QuillmarshApp> root;

    ~RunningApp() { root.reset(); }
};

// The steps after the UI binding, each finished before the next starts.
QCoro::Task<void> startApp(RunningApp& app)
{
    qm::warmUpSqlite();
    const QString dataDirectory = qm::getAppDataDirectory();
    co_await qm::migrateDataFolders(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), dataDirectory);
    app.services = std::make_unique<qm::AppServices>(qm::Endpoints::builtIn(), dataDirectory, qm::Clock::system(),
                                                     qm::AppServices::Platform::system());
    if (app.errorReporter) {
        app.services->setErrorReporter(*app.errorReporter);
    }
    // Once per process, before any holder can start a download; unfinished tasks of the last run
    // carry on from here.
    auto downloadsReady = app.services->backgroundDownloads().initialize();
    co_await std::move(downloadsReady);
    app.root = qm::createRootView(*app.services);
    app.root->show();
    qm::AppLogger::debug(QStringLiteral("StartUp"), QStringLiteral("root view shown"));
}

} // namespace

int main(int argc, char* argv[])
{
    qm::GuardedApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmarsh"));
    QApplication::setOrganizationName(QStringLiteral("Quillmarsh"));
    qm::useApplicationLocale();
    // First after the names the data folder depends on, so everything after it is covered; kept for
    // the life of the process.
    const auto crashReporter =
        qm::CrashReporter::install(qm::Endpoints::builtIn(), qm::getAppDataDirectory(), qm::Clock::system());
    qm::AppTheme::apply(application);

    RunningApp app;
    app.errorReporter = crashReporter.get();
    startApp(app);
    return QApplication::exec();
}
