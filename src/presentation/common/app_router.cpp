#include "presentation/common/app_router.h"

#include "core/log/app_logger.h"
#include "presentation/common/app_scaffold.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/message_area.h"
#include "presentation/common/modal_overlay.h"
#include "presentation/common/page_stack.h"
#include "presentation/common/pop_or_go.h"
#include "presentation/common/route_page.h"
#include "presentation/common/tab_shell.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

const QString kRouterLog = QStringLiteral("AppRouter");

// Stands in for a screen that a later feature brings: names it, and offers a way back where the
// page covers the navigation.
QWidget* screenNotAvailableYet(const RouteTable::Route& route, const RouteContext& context)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("route_placeholder"));
    auto* column = new QVBoxLayout(page);
    if (route.kind != RouteTable::Kind::branchRoot) {
        auto* back = new QToolButton(page);
        back->setObjectName(QStringLiteral("route_placeholder_back"));
        back->setIcon(MaterialIcons::icon(QStringLiteral("arrow_back")));
        back->setIconSize(QSize(24, 24));
        back->setToolTip(QStringLiteral("Back"));
        back->setAutoRaise(true);
        const QString fallback = route.kind == RouteTable::Kind::nested ? RouteTable::branchRoot(route.branch).path
                                                                         : RouteTable::fallbackFor(route);
        QObject::connect(back, &QToolButton::clicked, page, [page, fallback] { popOrGo(page, fallback); });
        column->addWidget(back, 0, Qt::AlignLeft);
    }
    auto* text = new QLabel(route.title + QStringLiteral(" — not available yet"));
    text->setObjectName(QStringLiteral("route_placeholder_text"));
    text->setFont(AppTheme::font(AppTheme::TextStyle::titleMedium));
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::bodyWeak).name()));
    column->addWidget(text, 1);
    Q_UNUSED(context);
    return page;
}

} // namespace

AppRouter::AppRouter(PreferencesStore& prefs, QWidget* parent)
    : QWidget(parent), m_root(new PageStack(this)), m_shell(new TabShell), m_scaffold(nullptr), m_messages(nullptr)
{
    setObjectName(QStringLiteral("app_router"));
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_root);
    m_root->setObjectName(QStringLiteral("root_stack"));
    m_shell->ensureRootPage = [this](int branch) { ensureRootPage(branch); };
    m_scaffold = new AppScaffold(m_shell, prefs);
    m_root->push(m_scaffold);
    m_messages = new MessageArea(this);
    connect(m_shell, &TabShell::branchChanged, this, [this] { announce(); });
    qApp->installEventFilter(this);
}

AppRouter::~AppRouter() { qApp->removeEventFilter(this); }

AppRouter* AppRouter::of(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* router = qobject_cast<AppRouter*>(const_cast<QWidget*>(w))) {
            return router;
        }
    }
    return nullptr;
}

void AppRouter::registerScreen(const QString& routeName, ScreenBuilder builder)
{
    m_builders.insert(routeName, std::move(builder));
}

void AppRouter::start(const QString& initialLocation)
{
    if (m_started) {
        return;
    }
    m_started = true;
    go(initialLocation.isEmpty() || initialLocation == QStringLiteral("/") ? QStringLiteral("/map") : initialLocation);
}

void AppRouter::showEvent(QShowEvent* event)
{
    start();
    QWidget::showEvent(event);
}

AppRouter::Resolved AppRouter::resolve(QString location, const std::any& extra) const
{
    // Redirects and fallbacks are followed a few times at most; the table has no cycles, and the
    // bound keeps a mistake in it from hanging the window.
    for (int hop = 0; hop < 8; ++hop) {
        RouteLocation parsed = RouteLocation::parse(location);
        QHash<QString, QString> params;
        const RouteTable::Route* route = RouteTable::match(parsed.path(), &params);
        if (!route) {
            AppLogger::warning(kRouterLog, QStringLiteral("Unknown location ") + location + QStringLiteral(", showing /map"));
            location = QStringLiteral("/map");
            continue;
        }
        if (route->kind == RouteTable::Kind::redirect) {
            const QString query = parsed.query().isEmpty() ? QString() : QStringLiteral("?") + parsed.query().toString(QUrl::FullyEncoded);
            location = route->redirectTo + query;
            continue;
        }
        if (route->extraRequired && !extra.has_value()) {
            const QString fallback = RouteTable::fallbackFor(*route);
            AppLogger::warning(kRouterLog, location + QStringLiteral(" needs its object, showing ") + fallback);
            location = fallback;
            continue;
        }
        parsed.setParams(std::move(params));
        return {route, std::move(parsed)};
    }
    return {&RouteTable::branchRoot(RouteTable::map), RouteLocation::parse(QStringLiteral("/map"))};
}

RoutePage* AppRouter::buildPage(const RouteTable::Route& route, const RouteLocation& location, std::any extra)
{
    // Parented to the router while its screen is built, so that the page's scope already
    // encloses in the session's: a screen that looks up a session holder (the flight detector,
    // the preferences) as it is made finds it. Its stack takes the page over when it is pushed.
    auto* page = new RoutePage(route.name, location, std::move(extra), this);
    page->hide();
    const RouteContext context{page->location(), page->extra(), page->scope(), *this};
    const auto builder = m_builders.constFind(route.name);
    QWidget* screen = builder != m_builders.constEnd() && *builder ? (*builder)(context) : nullptr;
    page->setScreen(screen ? screen : screenNotAvailableYet(route, context));
    return page;
}

void AppRouter::ensureRootPage(int branch)
{
    PageStack* stack = m_shell->branch(branch);
    if (stack && stack->depth() == 0) {
        const RouteTable::Route& root = RouteTable::branchRoot(branch);
        stack->push(buildPage(root, RouteLocation::parse(root.path), {}));
    }
}

void AppRouter::clearFullScreen() { m_root->truncate(1); }

int AppRouter::fullScreenDepth() const { return m_root->depth() - 1; }

void AppRouter::go(const QString& location, std::any extra) { navigate(location, std::move(extra), false); }

void AppRouter::push(const QString& location, std::any extra) { navigate(location, std::move(extra), true); }

void AppRouter::navigate(const QString& location, std::any extra, bool pushing)
{
    m_started = true;
    Resolved resolved = resolve(location, extra);
    const RouteTable::Route& route = *resolved.route;
    if (route.kind == RouteTable::Kind::fullScreen) {
        if (!pushing) {
            clearFullScreen();
            // Gone to, not pushed: nothing is beneath it to go back to.
            m_fullScreenOverShell = false;
        } else if (fullScreenDepth() == 0) {
            m_fullScreenOverShell = true;
        }
        m_root->push(buildPage(route, resolved.location, std::move(extra)));
        announce();
        return;
    }
    clearFullScreen();
    PageStack* stack = m_shell->branch(route.branch);
    if (route.kind == RouteTable::Kind::branchRoot) {
        // The root keeps its screen; one that cares about the query hears of the new one.
        if (stack->depth() == 0) {
            stack->push(buildPage(route, resolved.location, std::move(extra)));
        } else {
            stack->truncate(1);
            stack->rootPage()->setLocation(resolved.location);
        }
    } else {
        ensureRootPage(route.branch);
        if (!pushing) {
            stack->truncate(1);
        }
        stack->push(buildPage(route, resolved.location, std::move(extra)));
    }
    m_shell->goBranch(route.branch);
    announce();
}

bool AppRouter::canPop() const
{
    if (fullScreenDepth() > 0) {
        return fullScreenDepth() > 1 || m_fullScreenOverShell;
    }
    const PageStack* stack = m_shell->branch(m_shell->currentBranch());
    return stack && stack->depth() > 1;
}

void AppRouter::pop()
{
    if (fullScreenDepth() > 0) {
        m_root->pop();
        // The tab beneath may never have been shown (a full-screen page opened first).
        m_shell->goBranch(m_shell->currentBranch());
    } else if (PageStack* stack = m_shell->branch(m_shell->currentBranch()); stack && stack->depth() > 1) {
        stack->pop();
    }
    announce();
}

bool AppRouter::back()
{
    const auto overlays = findChildren<ModalOverlay*>();
    for (auto it = overlays.rbegin(); it != overlays.rend(); ++it) {
        if ((*it)->isVisible() && !(*it)->isFinished()) {
            // An overlay that cannot be dismissed swallows the back action.
            (*it)->dismiss();
            return true;
        }
    }
    return m_scaffold->handleBack();
}

RoutePage* AppRouter::currentPage() const
{
    if (fullScreenDepth() > 0) {
        return m_root->topPage();
    }
    const PageStack* stack = m_shell->branch(m_shell->currentBranch());
    return stack ? stack->topPage() : nullptr;
}

QString AppRouter::currentLocation() const
{
    const RoutePage* page = currentPage();
    return page ? page->location().text() : QString();
}

int AppRouter::currentBranch() const { return m_shell->currentBranch(); }

void AppRouter::announce() { Q_EMIT locationChanged(currentLocation()); }

bool AppRouter::eventFilter(QObject* watched, QEvent* event)
{
    const bool isKey = event->type() == QEvent::KeyPress;
    const bool isMouse = event->type() == QEvent::MouseButtonPress;
    if (!isKey && !isMouse) {
        return false;
    }
    auto* target = qobject_cast<QWidget*>(watched);
    // Only events of this router's window, and only once: the event is offered to each widget on
    // its way up, so it is taken where it is first seen.
    if (!target || target->window() != window() || !isVisible()) {
        return false;
    }
    if (isKey) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) {
            return false;
        }
        // An open sheet or dialog handles its own Escape when it has the keyboard.
        if (ModalOverlay::isInsideOverlay(target)) {
            return false;
        }
        back();
        return true;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::BackButton) {
        return false;
    }
    back();
    return true;
}

} // namespace qm
