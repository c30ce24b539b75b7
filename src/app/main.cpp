#include "app/app_services.h"
#include "app/create_main_window.h"
#include "core/utils/app_directory.h"
#include "platform/crash/crash_reporter.h"
#include "platform/crash/guarded_application.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/main_window.h"

int main(int argc, char* argv[])
{
    qm::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmarsh"));
    QApplication::setOrganizationName(QStringLiteral("Quillmarsh"));
    // First, so that everything after it is covered; kept for the life of the process.
    const auto crashReporter = qm::CrashReporter::install(qm::Endpoints::builtIn(), qm::getAppDataDirectory(), qm::Clock::system());
    qm::AppTheme::apply(app);

    // The services outlive the window, which uses them.
    qm::AppServices services(qm::Endpoints::builtIn(), qm::getAppDataDirectory(), qm::Clock::system(), qm::AppServices::Platform::system());
    const auto window = qm::createMainWindow(services);
    window->show();
    return QApplication::exec();
}
