#pragma once

#include "presentation/common/modal_overlay.h"

#include <qcoro/qcorotask.h>

class QPushButton;

namespace qm {

// The application's one confirmation: a title, a text, "Cancel" and the action, which is red
// when it destroys something. Enter confirms, Escape cancels. Answers true only when the action
// was chosen.
class ConfirmDialog : public ModalOverlay {
    Q_OBJECT
public:
    static QCoro::Task<bool> show(QWidget* context, const QString& title, const QString& text,
                                  const QString& actionLabel, bool destructive = false);
    static ConfirmDialog* open(QWidget* context, const QString& title, const QString& text,
                               const QString& actionLabel, bool destructive = false);

    // Waits for the answer of a dialog made with open(): true only when the action was chosen.
    QCoro::Task<bool> confirmed();

    QPushButton* actionButton() const { return m_action; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void layoutPanel() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ConfirmDialog(QWidget* host, const QString& title, const QString& text, const QString& actionLabel, bool destructive);

    QPushButton* m_action = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace qm
