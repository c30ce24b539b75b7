#include "presentation/common/page_stack.h"

#include "presentation/common/holder_scope.h"
#include "presentation/common/route_page.h"

namespace qm {

PageStack::PageStack(QWidget* parent) : QStackedWidget(parent) {}

RoutePage* PageStack::topPage() const { return qobject_cast<RoutePage*>(top()); }

RoutePage* PageStack::rootPage() const { return count() ? qobject_cast<RoutePage*>(widget(0)) : nullptr; }

void PageStack::push(QWidget* page)
{
    addWidget(page);
    setCurrentWidget(page);
}

void PageStack::pop()
{
    QWidget* page = top();
    if (!page) {
        return;
    }
    removeWidget(page);
    page->hide();
    // The page's holders close now; the widgets go once the event that popped them (perhaps a
    // click on the page's own back button) is over.
    if (auto* routePage = qobject_cast<RoutePage*>(page)) {
        routePage->scope().closeAll();
    }
    page->deleteLater();
    if (QWidget* below = top()) {
        setCurrentWidget(below);
    }
}

void PageStack::truncate(int keep)
{
    while (count() > std::max(0, keep)) {
        pop();
    }
}

} // namespace qm
