#include "app/app_services.h"
#include "app/create_main_window.h"
#include "core/utils/app_directory.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/main_window.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmarsh"));
    QApplication::setOrganizationName(QStringLiteral("Quillmarsh"));
    qm::AppTheme::apply(app);

    // The services outlive the window, which uses them.
    qm::AppServices services(qm::Endpoints::builtIn(), qm::getAppDataDirectory(), qm::Clock::system(), qm::AppServices::Platform::system());
    const auto window = qm::createMainWindow(services);
    window->show();
    return QApplication::exec();
}
