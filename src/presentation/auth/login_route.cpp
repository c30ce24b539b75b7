#include "presentation/auth/login_route.h"

#include "platform/auth/clerk_client.h"
#include "presentation/auth/login_screen.h"
#include "presentation/common/app_router.h"
#include "presentation/common/pop_or_go.h"

#include <QPointer>

namespace qm {

void LoginRoute::registerOn(AppRouter& router, Services services)
{
    router.registerScreen(QStringLiteral("login"), [services](const RouteContext&) -> QWidget* {
        auto* screen = new LoginScreen(services.clerk, services.persisted, services.connectivity, services.clock);
        screen->setObjectName(QStringLiteral("login_route_screen"));
        QPointer<LoginScreen> guard(screen);
        ClerkClient* clerk = &services.clerk;
        QObject::connect(clerk, &ClerkClient::changed, screen, [guard, clerk] {
            if (guard && clerk->hasActiveSession()) {
                popOrGo(guard, QStringLiteral("/map"));
            }
        });
        return screen;
    });
}

} // namespace qm
