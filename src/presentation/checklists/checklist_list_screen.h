#pragma once

#include "domain/checklists/checklist.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QToolButton;

namespace qm {

class ChecklistBloc;
class UserListPage;

// The checklists branch: the pilot's checklists grouped by flight phase, each with its menu and
// action sheet (run, edit, duplicate, delete; "Use Template" for templates).
class ChecklistListScreen : public QWidget {
    Q_OBJECT
public:
    explicit ChecklistListScreen(ChecklistBloc& bloc, QWidget* parent = nullptr);

    // Opens the card's action sheet (also what a tap on the card does).
    void showActionSheet(const Checklist& checklist);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    QWidget* card(const Checklist& checklist, bool menuEnabled);
    void handleMenuAction(const QString& action, const Checklist& checklist);
    QCoro::Task<void> runActionSheet(Checklist checklist);
    QCoro::Task<void> confirmDelete(Checklist checklist);
    void openEditor(const std::optional<Checklist>& checklist);
    void placeFab();

    QPointer<ChecklistBloc> m_bloc;
    UserListPage* m_body;
    QToolButton* m_fab;
    bool m_hadErrorState = false;
};

} // namespace qm
