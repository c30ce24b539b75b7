#pragma once

#include <QStackedWidget>

#include <functional>

namespace qm {

class PageStack;

// The eight tabs kept alive side by side, each with its own page stack; switching tabs keeps
// every stack and screen as it was. A tab's root page is built the first time it is shown.
class TabShell : public QStackedWidget {
    Q_OBJECT
public:
    explicit TabShell(QWidget* parent = nullptr);

    PageStack* branch(int index) const;
    int currentBranch() const { return currentIndex(); }

    // Shows the tab; with resetToRoot, a tab that is already current returns to its first page.
    void goBranch(int index, bool resetToRoot = false);

    // Builds a tab's root page when the tab has none yet; set by the router.
    std::function<void(int index)> ensureRootPage;

Q_SIGNALS:
    void branchChanged(int index);
};

} // namespace qm
