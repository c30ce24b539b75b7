#include "presentation/app/quillmarsh_app.h"

#include "platform/auth/clerk_client.h"
#include "presentation/app/auth_aware_app.h"
#include "presentation/app/clerk_bootstrap_splash.h"

#if defined(QM_LOCAL_SERVICES)
#include "presentation/common/app_theme.h"

#include <QLabel>
#endif
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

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

#if defined(QM_LOCAL_SERVICES)
// The local flavour says on every page, and for good, that what it shows is not real.
QLabel* localServicesStrip()
{
    QLabel* strip = AppTheme::label(QStringLiteral("Local services \u2014 demonstration data, not for navigation"),
                                    AppTheme::pixelSize(AppTheme::TextStyle::bodySmall), AppTheme::secondary, true, false);
    strip->setObjectName(QStringLiteral("local_services_strip"));
    strip->setAlignment(Qt::AlignCenter);
    strip->setContentsMargins(8, 3, 8, 3);
    // The whole style in one sheet: a second one would replace the label's colour.
    strip->setStyleSheet(QStringLiteral("color: %1; background: %2; border-bottom: 1px solid %3;")
                             .arg(QColor::fromRgba(AppTheme::secondary).name(), AppTheme::rgba(QColor::fromRgba(AppTheme::surface)),
                                  AppTheme::rgba(QColor::fromRgba(AppTheme::raised))));
    return strip;
}
#endif

} // namespace

QuillmarshApp::QuillmarshApp(AuthGateContext context, QWidget* parent)
    : QWidget(parent), m_context(std::move(context)), m_stack(new QStackedLayout), m_splash(new ClerkBootstrapSplash)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
#if defined(QM_LOCAL_SERVICES)
    column->addWidget(localServicesStrip());
    // Sheets over the whole window are hosted below the strip, so none ever covers it.
    auto* content = new QWidget;
    content->setProperty("qmWindowContent", true);
    content->setLayout(m_stack);
    column->addWidget(content, 1);
#else
    column->addLayout(m_stack);
#endif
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
