#include "presentation/common/pop_or_go.h"

#include "presentation/common/app_router.h"

namespace qm {

void popOrGo(const QWidget* context, const QString& fallbackLocation)
{
    AppRouter* router = AppRouter::of(context);
    if (!router) {
        return;
    }
    if (router->canPop()) {
        router->pop();
    } else {
        router->go(fallbackLocation);
    }
}

bool canPopSafely(const QWidget* context)
{
    const AppRouter* router = AppRouter::of(context);
    return router && router->canPop();
}

} // namespace qm
