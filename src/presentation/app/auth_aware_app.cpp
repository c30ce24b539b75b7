/*
 * Chooses between splash, login and main app by recomputing the whole choice in rebuild() whenever
 * an input changes. Authentication changes, connectivity changes, the bridge's callback and the
 * end of a dead session all lead there, and until initializeAuthState() has finished it keeps the
 * splash. rebuild() asks AuthGateDecision for the result, then showApp() or showLogin() swaps the
 * views and passes the user on to the cache and the sync service. The login and session views are
 * created on demand and retired when the other one takes over.
 */
#include "presentation/app/auth_aware_app.h"

#include "core/log/app_logger.h"
#include "data/auth/authenticated_http_client.h"
#include "data/auth/persisted_auth_session.h"
#include "data/backend/convex_client_provider.h"
#include "data/connectivity/connectivity_service.h"
#include "data/sync/sync_service.h"
#include "data/sync/user_data_cache.h"
#include "platform/auth/clerk_client.h"
#include "presentation/app/resume_convex_session_sync.h"
#include "presentation/app/session_view.h"
#include "presentation/auth/login_screen.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/holder_scope.h"

#include <QGuiApplication>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace qm {
namespace {

const QString kGateLog = QStringLiteral("AuthGate");

QWidget* gateSplash()
{
    auto* splash = new QWidget;
    splash->setObjectName(QStringLiteral("splash"));
    auto* column = new QVBoxLayout(splash);
    auto* indicator = new CircularProgressIndicator(QColor::fromRgba(AppTheme::accent));
    indicator->setFixedSize(36, 36);
    column->addWidget(indicator, 0, Qt::AlignCenter);
    return splash;
}

// Hands a widget to the event loop for deletion: the gate often switches views from inside a
// signal that the old view's own work caused.
void retire(QWidget* widget)
{
    if (widget) {
        widget->hide();
        widget->deleteLater();
    }
}

} // namespace

AuthAwareApp::AuthAwareApp(AuthGateContext context, QWidget* parent)
    : QWidget(parent), m_context(std::move(context)), m_bridge([this] { rebuild(); }), m_stack(new QStackedLayout(this)),
      m_splash(gateSplash())
{
    setObjectName(QStringLiteral("auth_gate"));
    m_stack->addWidget(m_splash);

    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // A return is a change from another state to active. m_applicationState starts as active,
        // so an active report at startup does not count as one.
        const bool returned = state == Qt::ApplicationActive && m_applicationState != Qt::ApplicationActive;
        m_applicationState = state;
        if (returned) {
            onResumed();
        }
    });
    ClerkClient* clerk = &m_context.clerk;
    connect(clerk, &ClerkClient::changed, this, &AuthAwareApp::onClerkAuthChanged);
    connect(clerk, &ClerkClient::errorOccurred, this, [this](const AuthError& error) {
        AppLogger::debug(QStringLiteral("Clerk"), error.toString());
        // The login and main app views listen for the client's errors too; they only log them.
        if (m_shown != Shown::splash) {
            AppLogger::debug(QStringLiteral("Clerk auth error"), QStringLiteral("code=") + toString(error.kind) + QStringLiteral(" message=") +
                                                                    error.message + QStringLiteral(" arg=") + error.argument.value_or(QString()) +
                                                                    QStringLiteral(" full=") + error.toString());
        }
        onClerkError(error);
    });
    // Run once by hand to pick up a session that was live before the signal was connected. The
    // rebuild() inside it still shows the splash, because m_initialized is false until the
    // coroutine below completes.
    onClerkAuthChanged();
    initializeAuthState();
}

AuthAwareApp::~AuthAwareApp()
{
    // The session's holders close with their view, before the services they use are touched.
    delete m_session;
    delete m_login;
}

QString AuthAwareApp::identityKey() const { return m_shown == Shown::app && m_session ? m_session->identityKey() : QString(); }

bool AuthAwareApp::offline() const { return m_assumeOffline || m_context.connectivity.isOffline(); }

QCoro::Task<void> AuthAwareApp::initializeAuthState()
{
    // The gate can be destroyed while the connectivity check is awaited. The QPointer is tested
    // after the await, before any member is used again.
    QPointer<AuthAwareApp> self(this);
    // A fact that cannot be read counts as no sign-in; a failed first check as offline. The
    // splash never stays.
    try {
        m_context.persisted.load();
    } catch (const std::exception& error) {
        AppLogger::warning(kGateLog, QStringLiteral("could not load the persisted session: ") + QString::fromStdString(error.what()));
    }
    ConnectivityService* connectivity = &m_context.connectivity;
    bool checked = true;
    try {
        co_await connectivity->initialize();
    } catch (const std::exception& error) {
        checked = false;
        AppLogger::warning(kGateLog, QStringLiteral("the first connectivity check failed: ") + QString::fromStdString(error.what()));
    }
    if (!self) {
        co_return;
    }
    // After a failed check offline() returns true, so a valid persisted session can still open the
    // main app. The first connectivityChanged signal ends this assumption.
    m_assumeOffline = !checked;
    if (m_context.persisted.wasSignedIn()) {
        m_bridge.arm();
    }
    // Connected after the first check, so changes reported during that check do not reach this
    // handler; the rebuild() at the end reads the state they left.
    connect(connectivity, &ConnectivityService::connectivityChanged, this, [this](bool connected) {
        m_assumeOffline = false;
        if (connected && m_context.persisted.wasSignedIn()) {
            m_bridge.arm();
        }
        // Back online with a credential but no session: the client re-establishes it.
        if (connected && m_context.clerk.hasClientCredential() && !m_context.clerk.hasActiveSession()) {
            QPointer<ClerkClient> clerk(&m_context.clerk);
            // The lambda captures nothing and takes the pointer as a parameter. Parameters are
            // copied into the coroutine frame, whereas captures would die with the temporary
            // lambda at the first suspension.
            [](QPointer<ClerkClient> client) -> QCoro::Task<void> {
                try {
                    co_await client->refreshClient();
                } catch (const std::exception&) {
                    // Reported on the client's error signal already.
                }
            }(clerk);
        }
        rebuild();
    });
    // Must be set before the call below, which would otherwise return to the splash.
    m_initialized = true;
    rebuild();
}

// Safe to call repeatedly: existing views are reused, and setSignedInUser() ignores a user that is
// already applied.
void AuthAwareApp::rebuild()
{
    if (!m_initialized) {
        m_shown = Shown::splash;
        m_stack->setCurrentWidget(m_splash);
        return;
    }
    // The bridge's callback is rebuild() itself, and the services called below may also report
    // back. Such a nested call is dropped, so views are not swapped in the middle of a swap.
    if (m_rebuilding) {
        return;
    }
    m_rebuilding = true;
    const std::optional<ClerkUser> user = m_context.clerk.user();
    const bool live = user.has_value();
    const AuthGateResult result = AuthGateDecision::decide(live, offline(), m_bridge.armed(), m_context.persisted.isValid());
    if (live) {
        m_bridge.clear();
        // A failed record does not keep a live user out. An exception escaping from here would
        // also skip the reset of m_rebuilding, and later calls would all return early.
        try {
            m_context.persisted.recordSignedInInBackground(user->id, user->name, user->primaryEmail);
        } catch (const std::exception& error) {
            AppLogger::warning(kGateLog, QStringLiteral("could not record the sign-in: ") + QString::fromStdString(error.what()));
        }
    }
    // Without a live user the main app runs on the last recorded id, so an offline or bridged
    // entry opens the same pilot's records.
    const std::optional<QString> identity = live ? std::optional<QString>(user->id) : m_context.persisted.lastUserId();
    if (result == AuthGateResult::app) {
        // Entry on a persisted session skips this setup. With a live user it runs on each rebuild,
        // not once per sign-in, so the calls must tolerate repeats.
        if (live) {
            m_context.convex.initialize(&m_context.clerk);
            m_context.authHttp.initialize(&m_context.clerk);
            if (m_context.onLiveSession) {
                m_context.onLiveSession();
            }
        }
        showApp(identity);
    } else {
        showLogin();
    }
    m_rebuilding = false;
}

void AuthAwareApp::setSignedInUser(const std::optional<QString>& userId)
{
    // m_userApplied separates "nothing applied yet" from "applied with no user". Both leave
    // m_signedInUser empty, so without the flag the first signed-out state would be taken for a
    // repeat and never reach the services.
    if (m_userApplied && userId == m_signedInUser) {
        return;
    }
    m_userApplied = true;
    m_signedInUser = userId;
    // The order is mirrored: the cache gets its user before sync starts, and sync is told of the
    // sign-out before the cache loses its user.
    if (userId) {
        m_context.userData.setCurrentUser(userId);
        m_context.sync.signedIn(*userId);
    } else {
        m_context.sync.signedOut();
        m_context.userData.setCurrentUser(std::nullopt);
    }
}

void AuthAwareApp::showApp(const std::optional<QString>& identity)
{
    // The pilot's records are in use before any session holder starts.
    setSignedInUser(identity);
    if (m_login) {
        retire(m_login);
        m_login = nullptr;
    }
    if (!m_session) {
        m_session = new SessionView(m_context);
        m_stack->addWidget(m_session);
    }
    // The view is kept when the user changes; the new key carries the change. Id "u1" gives
    // "app-u1", and a missing id gives "app-signed-out".
    m_session->setIdentityKey(QStringLiteral("app-") + identity.value_or(QStringLiteral("signed-out")));
    m_stack->setCurrentWidget(m_session);
    if (m_shown != Shown::app) {
        AppLogger::debug(kGateLog, QStringLiteral("showing the main app"));
    }
    m_shown = Shown::app;
}

void AuthAwareApp::showLogin()
{
    // retire() only queues the deletion, so the view outlives this call. Its holders are closed
    // explicitly first, so they end before setSignedInUser() takes the user away.
    if (m_session) {
        // The session's holders end with the main app.
        m_session->sessionScope()->closeAll();
        retire(m_session);
        m_session = nullptr;
    }
    setSignedInUser(std::nullopt);
    if (!m_login) {
        m_login = new LoginScreen(m_context.clerk, m_context.persisted, m_context.connectivity, m_context.clock);
        m_login->setProperty("qmIdentityKey", QStringLiteral("login-app"));
        m_stack->addWidget(m_login);
    }
    m_stack->setCurrentWidget(m_login);
    if (m_shown != Shown::login) {
        AppLogger::debug(kGateLog, QStringLiteral("showing the login app"));
    }
    m_shown = Shown::login;
}

// Compares the session with m_hadLiveUser to find the moments it appears or disappears. A change
// signal that alters neither goes straight to rebuild().
void AuthAwareApp::onClerkAuthChanged()
{
    const bool live = m_context.clerk.hasActiveSession();
    if (live && !m_hadLiveUser) {
        m_bridge.clear();
        resumeConvexSessionSync(&m_context.clerk, m_context.convex, m_context.sync);
        AuthenticatedHttpClient::sessionRevision().increment();
    }
    // Arming the bridge keeps the main app open: decide(false, false, true, true) gives app, while
    // an unarmed bridge would give login. When offline, the persisted session is enough without
    // it.
    if (m_hadLiveUser && !live && !offline() && m_context.persisted.isValid()) {
        AppLogger::debug(kGateLog, QStringLiteral("live session lost while online — bridging on cached session until Clerk recovers or "
                                                  "positively reports it dead"));
        m_bridge.arm();
    }
    m_hadLiveUser = live;
    rebuild();
}

void AuthAwareApp::onClerkError(const AuthError& error)
{
    // A fatal code is ignored while a session is active, so a late error about an earlier session
    // does not sign out the present one.
    if (m_context.clerk.hasActiveSession() || !AuthGateDecision::isSessionFatalError(error)) {
        return;
    }
    AppLogger::debug(kGateLog, QStringLiteral("Clerk positively reports the session dead (") + error.toString() +
                                   QStringLiteral(") — ending bridge and clearing the cached session"));
    invalidateDeadSession();
}

void AuthAwareApp::invalidateDeadSession()
{
    {
        // The inner block ends the bracket before the callback and the rebuild run.
        SignOutBracket bracket(m_context.persisted);
        try {
            m_context.persisted.clear();
            m_context.authHttp.clearAuth();
        } catch (const std::exception& error) {
            AppLogger::warning(kGateLog, QStringLiteral("could not end the dead session: ") + QString::fromStdString(error.what()));
            return;
        }
    }
    // The bridge has to end as well as the persisted session, and both before rebuild() takes its
    // decision. A user who is offline then gets decide(false, true, false, false), which is login.
    m_bridge.invalidate();
    if (m_context.onDeadSession) {
        m_context.onDeadSession();
    }
    // Offline entry ends too, now that the persisted session is gone.
    rebuild();
}

void AuthAwareApp::onResumed()
{
    // Armed before the check starts, so the main app can stay up while connectivity and the
    // session are being re-established.
    if (m_context.persisted.wasSignedIn()) {
        m_bridge.arm();
    }
    ConnectivityService* connectivity = &m_context.connectivity;
    // Not awaited; a change in connectivity arrives through the connectivityChanged handler.
    [](ConnectivityService* service) -> QCoro::Task<void> { co_await service->checkConnectivity(); }(connectivity);
}

} // namespace qm
