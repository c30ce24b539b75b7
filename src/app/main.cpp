#include "presentation/common/app_theme.h"
#include "presentation/common/main_window.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmarsh"));
    QApplication::setOrganizationName(QStringLiteral("Quillmarsh"));
    qm::AppTheme::apply(app);

    qm::MainWindow window;
    window.show();
    return QApplication::exec();
}
