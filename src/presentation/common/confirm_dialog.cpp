#include "presentation/common/confirm_dialog.h"

#include "presentation/common/app_theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {
namespace {

class ConfirmPanel : public QWidget {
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

QString confirmButtonStyle(QRgb color)
{
    return QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 8px 12px;"
                          " font-weight: 600; } QPushButton:hover { background: rgba(255,255,255,20); border-radius: 8px; }"
                          " QPushButton:focus { background: rgba(255,255,255,28); border-radius: 8px; }")
        .arg(QColor::fromRgb(color).name());
}

} // namespace

ConfirmDialog::ConfirmDialog(QWidget* host, const QString& title, const QString& text, const QString& actionLabel,
                             bool destructive)
    : ModalOverlay(host)
{
    setObjectName(QStringLiteral("confirm_dialog"));
    auto* panel = new ConfirmPanel;
    panel->setObjectName(QStringLiteral("confirm_dialog_panel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(16);
    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("confirm_dialog_title"));
    titleLabel->setFont(AppTheme::font(AppTheme::TextStyle::titleLarge));
    titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::title).name()));
    titleLabel->setWordWrap(true);
    auto* textLabel = new QLabel(text);
    textLabel->setObjectName(QStringLiteral("confirm_dialog_text"));
    textLabel->setWordWrap(true);
    textLabel->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::body).name()));
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("confirm_dialog_cancel"));
    m_cancel->setStyleSheet(confirmButtonStyle(AppTheme::accent));
    m_action = new QPushButton(actionLabel);
    m_action->setObjectName(QStringLiteral("confirm_dialog_action"));
    m_action->setStyleSheet(confirmButtonStyle(destructive ? AppTheme::error : AppTheme::accent));
    m_action->setProperty("destructive", destructive);
    connect(m_cancel, &QPushButton::clicked, this, [this] { finish(false); });
    connect(m_action, &QPushButton::clicked, this, [this] { finish(true); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_action);
    column->addWidget(titleLabel);
    column->addWidget(textLabel);
    column->addLayout(buttons);
    setPanel(panel);
}

ConfirmDialog* ConfirmDialog::open(QWidget* context, const QString& title, const QString& text,
                                   const QString& actionLabel, bool destructive)
{
    auto* dialog = new ConfirmDialog(ModalOverlay::windowHostFor(context), title, text, actionLabel, destructive);
    dialog->QWidget::show();
    dialog->raise();
    dialog->m_action->setFocus(Qt::PopupFocusReason);
    return dialog;
}

QCoro::Task<bool> ConfirmDialog::show(QWidget* context, const QString& title, const QString& text,
                                      const QString& actionLabel, bool destructive)
{
    co_return co_await open(context, title, text, actionLabel, destructive)->confirmed();
}

QCoro::Task<bool> ConfirmDialog::confirmed()
{
    // Only the answer is used after the wait: the dialog is gone by then.
    const std::optional<std::any> answer = co_await completion();
    if (!answer) {
        co_return false;
    }
    const bool* confirmed = std::any_cast<bool>(&*answer);
    co_return confirmed && *confirmed;
}

void ConfirmDialog::layoutPanel()
{
    QWidget* p = panel();
    if (!p) {
        return;
    }
    const int panelWidth = std::min(400, std::max(0, width() - 48));
    const int hfw = p->layout()->heightForWidth(panelWidth);
    const int panelHeight = std::min(height() - 48, hfw > 0 ? hfw : p->layout()->sizeHint().height());
    p->setGeometry((width() - panelWidth) / 2, (height() - panelHeight) / 2, panelWidth, panelHeight);
}

void ConfirmDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter confirms unless the focus is on "Cancel" (where it presses that).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        finish(!m_cancel->hasFocus() ? std::optional<std::any>(true) : std::optional<std::any>(false));
        return;
    }
    ModalOverlay::keyPressEvent(event);
}

} // namespace qm
