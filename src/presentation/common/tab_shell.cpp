#include "presentation/common/tab_shell.h"

#include "presentation/common/page_stack.h"
#include "presentation/common/route_table.h"

namespace qm {

TabShell::TabShell(QWidget* parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("tab_shell"));
    for (int i = 0; i < RouteTable::branchCount; ++i) {
        auto* stack = new PageStack(this);
        stack->setObjectName(QStringLiteral("branch-") + RouteTable::branchRoot(i).name);
        addWidget(stack);
    }
    connect(this, &QStackedWidget::currentChanged, this, &TabShell::branchChanged);
}

PageStack* TabShell::branch(int index) const { return qobject_cast<PageStack*>(widget(index)); }

void TabShell::goBranch(int index, bool resetToRoot)
{
    PageStack* stack = branch(index);
    if (!stack) {
        return;
    }
    if (resetToRoot && index == currentIndex()) {
        stack->truncate(1);
    }
    if (stack->depth() == 0 && ensureRootPage) {
        ensureRootPage(index);
    }
    setCurrentIndex(index);
}

} // namespace qm
