#include "app/create_root_view.h"

#include "app/app_services.h"
#include "app/create_main_window.h"
#include "presentation/app/auth_aware_app.h"
#include "presentation/app/quillmarsh_app.h"
#include "presentation/common/main_window.h"
#include "core/di/service_container.h"
#include "presentation/filing/filing_alert_trigger.h"

namespace qm {

std::unique_ptr<QuillmarshApp> createRootView(AppServices& services)
{
    AuthGateContext context{services.authClient(),
                            services.persistedAuthSession(),
                            services.connectivity(),
                            services.convexClient(),
                            services.authenticatedHttpClient(),
                            services.sync(),
                            services.userDataCache(),
                            services.clock(),
                            [&services](HolderScope& session) { provideSessionHolders(session, services); },
                            [&services](QWidget* sessionView) -> QWidget* { return createApplicationView(services, sessionView); },
                            [&services] { services.container().get<FilingAlertTrigger>().start(); },
                            [&services] { services.container().get<FilingAlertTrigger>().stop(); }};
    return std::make_unique<QuillmarshApp>(std::move(context));
}

} // namespace qm
