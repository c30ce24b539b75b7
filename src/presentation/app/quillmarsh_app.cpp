#include "presentation/app/quillmarsh_app.h"

#include "platform/auth/clerk_client.h"
#include "presentation/app/auth_aware_app.h"
#include "presentation/app/clerk_bootstrap_splash.h"

#include <QStackedLayout>
#include <QTimer>

namespace qm {
namespace {

QCoro::Task<void> restoreClerkSession(QPointer<ClerkClient> clerk)
{
    if (!clerk || !clerk->hasClientCredential()) {
        co_return;
    }
    try {
        co_await clerk->refreshClient();
    } catch (const std::exception&) {
        // Reported on the client's error signal, where the gate decides what it means.
    }
}

} // namespace

QuillmarshApp::QuillmarshApp(AuthGateContext context, QWidget* parent)
    : QWidget(parent), m_context(std::move(context)), m_stack(new QStackedLayout(this)), m_splash(new ClerkBootstrapSplash)
{
    setObjectName(QStringLiteral("quillmarsh_app"));
    setWindowTitle(QStringLiteral("Quillmarsh"));
    resize(1280, 800);
    setMinimumSize(360, 480);
    m_stack->addWidget(m_splash);
    QTimer::singleShot(0, this, &QuillmarshApp::start);
}

QuillmarshApp::~QuillmarshApp() { delete m_gate; }

void QuillmarshApp::start()
{
    if (m_gate) {
        return;
    }
    m_context.clerk.restoreSessionFile();
    m_gate = new AuthAwareApp(m_context);
    m_stack->addWidget(m_gate);
    m_stack->setCurrentWidget(m_gate);
    restoreClerkSession(&m_context.clerk);
}

} // namespace qm
