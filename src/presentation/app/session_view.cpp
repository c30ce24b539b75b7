#include "presentation/app/session_view.h"

#include "core/log/app_logger.h"
#include "presentation/app/auth_health_banner.h"
#include "presentation/common/app_router.h"
#include "presentation/common/holder_scope.h"
#include "presentation/downloads/data_bloc.h"
#include "presentation/downloads/data_update_banner.h"

#include <QVBoxLayout>

#include <typeindex>

namespace qm {

SessionView::SessionView(const AuthGateContext& context, QWidget* parent)
    : QWidget(parent), m_context(&context), m_scope(new HolderScope(this)), m_banner(new AuthHealthBanner(context.authHttp))
{
    setObjectName(QStringLiteral("session_view"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (context.provideSessionHolders) {
        context.provideSessionHolders(*m_scope);
    }
    // The data update banner stands first, then the auth health banner, then the pages.
    m_dataBanner = new DataUpdateBanner(this);
    column->addWidget(m_dataBanner);
    column->addWidget(m_banner);
    if (m_scope->provides(std::type_index(typeid(DataBloc)))) {
        m_dataBanner->attach(m_scope->local<DataBloc>());
    }
}

SessionView::~SessionView()
{
    // Pages close their own holders before the session's go.
    delete m_application;
    m_scope->closeAll();
}

void SessionView::setIdentityKey(const QString& key)
{
    if (key == m_identityKey && m_application) {
        return;
    }
    m_identityKey = key;
    QString location;
    if (m_application) {
        if (const auto* router = m_application->findChild<AppRouter*>()) {
            location = router->currentLocation();
        }
        AppLogger::debug(QStringLiteral("SessionView"), QStringLiteral("identity changed: rebuilding the application view"));
        delete m_application;
        m_application = nullptr;
    }
    if (!m_context->buildApplicationView) {
        return;
    }
    m_application = m_context->buildApplicationView(this);
    m_application->setObjectName(key);
    static_cast<QVBoxLayout*>(layout())->addWidget(m_application, 1);
    m_application->show();
    if (!location.isEmpty()) {
        if (auto* router = m_application->findChild<AppRouter*>()) {
            router->go(location);
        }
    }
}

} // namespace qm
