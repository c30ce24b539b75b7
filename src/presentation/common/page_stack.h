#pragma once

#include <QStackedWidget>

namespace qm {

class RoutePage;

// A stack of pages of which the top one shows: one per tab, and the root stack whose first page
// is the scaffold.
class PageStack : public QStackedWidget {
    Q_OBJECT
public:
    explicit PageStack(QWidget* parent = nullptr);

    int depth() const { return count(); }
    QWidget* top() const { return count() ? widget(count() - 1) : nullptr; }
    RoutePage* topPage() const;
    RoutePage* rootPage() const;

    void push(QWidget* page);
    // Removes and destroys the top page (and the holders it made).
    void pop();
    // Keeps the first `keep` pages.
    void truncate(int keep);
};

} // namespace qm
