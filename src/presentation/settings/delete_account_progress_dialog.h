#pragma once

#include "data/auth/account_deletion_service.h"
#include "presentation/common/modal_overlay.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace qm {

// The modal "Deleting account…" view: runs the deletion as soon as it opens and closes itself
// when the deletion ends. Neither Escape, a click outside nor the back action closes it.
class DeleteAccountProgressDialog : public ModalOverlay {
    Q_OBJECT
public:
    // What a run ended in: nothing, or the failure's text and whether the purge had been done.
    struct Failure {
        QString message;
        bool purged = false;
    };

    // Opens over the context's window and awaits the end of the deletion.
    static QCoro::Task<std::optional<Failure>> show(QWidget* context, AccountDeletionService service, bool purgeDone = false);
    static DeleteAccountProgressDialog* open(QWidget* context, AccountDeletionService service, bool purgeDone = false);

protected:
    void layoutPanel() override;

private:
    DeleteAccountProgressDialog(QWidget* host);
    QCoro::Task<void> run(AccountDeletionService service, bool purgeDone);
};

} // namespace qm
