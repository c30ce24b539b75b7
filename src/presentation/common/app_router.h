#pragma once

#include "presentation/common/route_location.h"
#include "presentation/common/route_table.h"

#include <QHash>
#include <QWidget>

#include <any>
#include <functional>

namespace qm {

class AppRouter;
class AppScaffold;
class HolderScope;
class MessageArea;
class PageStack;
class PreferencesStore;
class RoutePage;
class TabShell;

// What a screen builder gets: the location it was reached with (path parameters filled in), the
// extra object the caller passed (empty when none), the page's holder scope, for the holders the
// route makes for its screen, and the router.
struct RouteContext {
    const RouteLocation& location;
    const std::any& extra;
    HolderScope& scope;
    AppRouter& router;
};

// The application's router: maps locations to pages. The scaffold's eight tabs stay alive in a
// stack, each with its own page stack; full-screen pages cover the scaffold on the root stack.
// "go" replaces the current location, "push" stacks a page on it.
//
// Features register their screens by route name (registerScreen); until then a route shows a
// page saying the screen is not available yet. Redirects, unknown locations (logged, shown as
// "/map") and a route reached without the extra object it needs (sent to its parent) are mended
// here. Escape and the mouse's back button are the back action.
class AppRouter : public QWidget {
    Q_OBJECT
public:
    using ScreenBuilder = std::function<QWidget*(const RouteContext& context)>;

    explicit AppRouter(PreferencesStore& prefs, QWidget* parent = nullptr);
    ~AppRouter() override;

    // The router above a widget, or null.
    static AppRouter* of(const QWidget* widget);

    // Replaces the builder of a route (by its name, "weather", "checklist-run" …). Pages already
    // built keep their screens.
    void registerScreen(const QString& routeName, ScreenBuilder builder);
    bool hasScreen(const QString& routeName) const { return m_builders.contains(routeName); }

    // Shows the initial location ("/map" unless given) if nothing is shown yet.
    void start(const QString& initialLocation = QStringLiteral("/map"));

    void go(const QString& location, std::any extra = {});
    void push(const QString& location, std::any extra = {});
    // Whether the current page stack (full-screen pages, else the current tab's) has a page to
    // pop: a full-screen page gone to directly has none beneath it.
    bool canPop() const;
    void pop();
    // The back action: closes an open sheet, else the scaffold decides (pop, switch to the map,
    // leave planning mode). Answers false when back would leave the application; the window then
    // stays open.
    bool back();

    QString currentLocation() const;
    RoutePage* currentPage() const;
    int currentBranch() const;

    TabShell* shell() const { return m_shell; }
    AppScaffold* scaffold() const { return m_scaffold; }
    PageStack* rootStack() const { return m_root; }
    int fullScreenDepth() const;

Q_SIGNALS:
    void locationChanged(const QString& location);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Resolved {
        const RouteTable::Route* route = nullptr;
        RouteLocation location;
    };
    Resolved resolve(QString location, const std::any& extra) const;
    RoutePage* buildPage(const RouteTable::Route& route, const RouteLocation& location, std::any extra);
    void ensureRootPage(int branch);
    void clearFullScreen();
    void navigate(const QString& location, std::any extra, bool pushing);
    void announce();

    PageStack* m_root;
    TabShell* m_shell;
    AppScaffold* m_scaffold;
    MessageArea* m_messages;
    QHash<QString, ScreenBuilder> m_builders;
    bool m_started = false;
    // Whether the first full-screen page was pushed over the tabs (so popping it shows them) or
    // gone to (nothing to pop).
    bool m_fullScreenOverShell = false;
};

} // namespace qm
