#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace qm {

// Every location the application can show. Branch roots and their nested pages live inside the
// main scaffold's tabs; full-screen pages cover it; redirects only lead elsewhere.
class RouteTable {
public:
    enum class Kind { branchRoot, nested, fullScreen, redirect };

    struct Route {
        QString path;        // "/checklists/run", "/flight-plans/edit/:id"
        QString name;        // "checklist-run"; empty for redirects
        Kind kind;
        int branch = -1;     // the tab of branch roots and nested pages
        QString title;       // how the screen is named to the pilot
        bool extraRequired = false;
        QString redirectTo;  // redirects only
    };

    // Branch indexes, in the scaffold's order.
    enum Branch { map = 0, plates, weather, planning, settings, checklists, scratchpad, logbook, branchCount };

    static const std::vector<Route>& routes();
    static const Route* byName(const QString& name);
    // The route whose path matches, with the values of its ":" parameters; null when none does.
    static const Route* match(const QString& path, QHash<QString, QString>* params = nullptr);
    // The root route of a branch.
    static const Route& branchRoot(int branch);
    // Where a route reached without the extra object it needs goes instead: the nearest
    // enclosing path that is a route needing none, else "/map".
    static QString fallbackFor(const Route& route);
};

} // namespace qm
