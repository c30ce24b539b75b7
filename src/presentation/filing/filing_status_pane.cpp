#include "presentation/filing/filing_status_pane.h"

#include "presentation/common/app_theme.h"
#include "presentation/common/material_icons.h"
#include "presentation/filing/filing_ui.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {

FilingStatusPane::FilingStatusPane(FilingCubit* cubit, QWidget* parent) : QScrollArea(parent)
{
    auto* body = new QWidget;
    auto* c = new QVBoxLayout(body);
    c->setContentsMargins(0, 0, 6, 16);
    c->setSpacing(10);
    auto* card = new QFrame;
    card->setStyleSheet(QStringLiteral("QFrame { background: #1E293B; border-radius: 12px; }"));
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(14, 14, 14, 14);
    m_statusIcon = new QLabel;
    m_statusIcon->setObjectName(QStringLiteral("key_filing_status_icon"));
    cardRow->addWidget(m_statusIcon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    m_statusLine = FilingUi::text(QString(), AppTheme::title, 15, 600);
    m_statusLine->setObjectName(QStringLiteral("key_filing_status_line"));
    m_reference = FilingUi::text(QString(), AppTheme::bodyWeak, 12);
    m_reference->setObjectName(QStringLiteral("key_filing_reference"));
    m_reference->setStyleSheet(QStringLiteral("QLabel { color: #94A3B8; font-family: monospace; font-size: 12px; }"));
    texts->addWidget(m_statusLine);
    texts->addWidget(m_reference);
    cardRow->addLayout(texts, 1);
    c->addWidget(card);
    m_statusError = FilingUi::banner(QString(), FilingUi::red, QStringLiteral("key_filing_status_error"));
    c->addWidget(m_statusError);
    m_lockout = FilingUi::banner(QStringLiteral("Inside the lockout window: cancelling here CANNOT remove the plan from ATC. Call the ARTCC "
                                                "or Flight Service to cancel."),
                                 FilingUi::amber, QStringLiteral("key_filing_lockout"));
    c->addWidget(m_lockout);
    m_refresh = FilingUi::button(QStringLiteral("Refresh status"), QStringLiteral("refresh"), AppTheme::accent, QStringLiteral("key_filing_refresh"));
    m_cancel = FilingUi::button(QStringLiteral("Cancel plan"), QStringLiteral("cancel"), FilingUi::red, QStringLiteral("key_filing_cancel"));
    connect(m_refresh, &QPushButton::clicked, this, [holder = QPointer<FilingCubit>(cubit)] {
        if (!holder) {
            return;
        }
        QCoro::Task<void> t = holder->refreshStatus();
        Q_UNUSED(t);
    });
    connect(m_cancel, &QPushButton::clicked, this, [holder = QPointer<FilingCubit>(cubit)] {
        if (!holder) {
            return;
        }
        QCoro::Task<void> t = holder->cancel();
        Q_UNUSED(t);
    });
    c->addWidget(FilingUi::row({m_refresh, m_cancel}));
    c->addStretch();
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(body);
}

void FilingStatusPane::render(const FilingSheetState& s, const QDateTime& now)
{
    const FilingWindow window = s.windowAt(now);
    m_statusLine->setText(FilingUi::headline(s.status, window));
    QString icon = QStringLiteral("hourglass_empty");
    QRgb color = FilingUi::amber;
    if (s.status == FilingStatus::acknowledged) {
        icon = QStringLiteral("check_circle");
        color = FilingUi::green;
    } else if (s.status == FilingStatus::cancelled) {
        icon = QStringLiteral("cancel");
        color = FilingUi::red;
    }
    m_statusIcon->setPixmap(MaterialIcons::icon(icon, QColor::fromRgba(color)).pixmap(28, 28));
    m_statusIcon->setProperty("statusIcon", icon);
    m_reference->setText(s.handle ? QStringLiteral("Reference ") + s.handle->flightIdentifier : QString());
    m_reference->setVisible(s.handle.has_value());
    if (s.error) {
        FilingUi::setBanner(m_statusError, *s.error, FilingUi::red);
    }
    m_statusError->setVisible(s.error.has_value());
    m_lockout->setVisible(window == FilingWindow::lockedOut);
    const bool busy = s.phase == FilingPhase::actionInProgress;
    m_refresh->setEnabled(!busy);
    m_cancel->setEnabled(!busy && (s.status == FilingStatus::filed || s.status == FilingStatus::acknowledged) &&
                         (window == FilingWindow::holdingPen || window == FilingWindow::transmitted));
}

} // namespace qm
