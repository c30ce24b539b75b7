#include "presentation/settings/delete_account_progress_dialog.h"

#include "data/auth/account_deletion_exception.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/circular_progress_indicator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>

namespace qm {
namespace {

class DeleteAccountProgressPanel : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgb(AppTheme::surface));
        painter.drawRoundedRect(QRectF(rect()), AppTheme::dialogRadius, AppTheme::dialogRadius);
    }
};

} // namespace

DeleteAccountProgressDialog::DeleteAccountProgressDialog(QWidget* host) : ModalOverlay(host)
{
    setObjectName(QStringLiteral("delete_account_progress_dialog"));
    setDismissible(false);
    auto* panel = new DeleteAccountProgressPanel;
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(24, 24, 24, 24);
    row->setSpacing(20);
    auto* indicator = new CircularProgressIndicator(QColor::fromRgba(AppTheme::accent));
    indicator->setFixedSize(24, 24);
    auto* label = new QLabel(QStringLiteral("Deleting account…"));
    label->setObjectName(QStringLiteral("delete_account_progress_text"));
    label->setFont(AppTheme::font(AppTheme::TextStyle::bodyLarge));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::bodyStrong).name()));
    row->addWidget(indicator);
    row->addWidget(label, 1);
    setPanel(panel);
}

void DeleteAccountProgressDialog::layoutPanel()
{
    QWidget* p = panel();
    const QSize hint = p->sizeHint();
    const int width = std::min(std::max(hint.width(), 280), std::max(0, this->width() - 48));
    p->setGeometry((this->width() - width) / 2, (this->height() - hint.height()) / 2, width, hint.height());
}

DeleteAccountProgressDialog* DeleteAccountProgressDialog::open(QWidget* context, AccountDeletionService service, bool purgeDone)
{
    auto* dialog = new DeleteAccountProgressDialog(ModalOverlay::windowHostFor(context));
    dialog->QWidget::show();
    dialog->raise();
    dialog->setFocus();
    dialog->run(std::move(service), purgeDone);
    return dialog;
}

QCoro::Task<std::optional<DeleteAccountProgressDialog::Failure>> DeleteAccountProgressDialog::show(QWidget* context,
                                                                                                   AccountDeletionService service,
                                                                                                   bool purgeDone)
{
    DeleteAccountProgressDialog* dialog = open(context, std::move(service), purgeDone);
    const std::optional<std::any> result = co_await dialog->completion();
    if (!result) {
        co_return std::nullopt;
    }
    const auto* failure = std::any_cast<Failure>(&*result);
    co_return failure ? std::optional<Failure>(*failure) : std::nullopt;
}

QCoro::Task<void> DeleteAccountProgressDialog::run(AccountDeletionService service, bool purgeDone)
{
    QPointer<DeleteAccountProgressDialog> self(this);
    std::any outcome;
    try {
        co_await service.deleteAccount(purgeDone);
        outcome = std::monostate();
    } catch (const AccountDeletionException& error) {
        outcome = Failure{error.message(), error.purged()};
    } catch (const std::exception& error) {
        outcome = Failure{QString::fromStdString(error.what()), purgeDone};
    }
    if (self) {
        finish(std::move(outcome));
    }
}

} // namespace qm
