#include "presentation/filing/fss_page_overlay.h"

#include "presentation/common/material_icons.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {

FssPageOverlay::FssPageOverlay(QWidget* host, QWidget* titleRow, QWidget* body) : ModalOverlay(host), m_body(body)
{
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("key_fss_page"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("#key_fss_page { background: #020617; }"));
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("fss_page_bar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#fss_page_bar { background: #0F172A; border-bottom: 2px solid #22D3EE; }"));
    bar->setFixedHeight(56);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(8, 0, 16, 0);
    h->setSpacing(8);
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("key_fss_page_close"));
    close->setToolTip(QStringLiteral("Close"));
    close->setIcon(MaterialIcons::icon(QStringLiteral("close"), QColor(0xE2, 0xE8, 0xF0)));
    close->setIconSize(QSize(22, 22));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, this, [this] { finish(std::nullopt); });
    h->addWidget(close);
    h->addWidget(titleRow, 1);
    v->addWidget(bar);
    v->addWidget(body, 1);
    setPanel(panel);
}

FssPageOverlay* FssPageOverlay::open(QWidget* context, QWidget* titleRow, QWidget* body)
{
    auto* page = new FssPageOverlay(ModalOverlay::windowHostFor(context), titleRow, body);
    page->QWidget::show();
    page->raise();
    page->setFocus(Qt::PopupFocusReason);
    return page;
}

void FssPageOverlay::layoutPanel()
{
    if (panel()) {
        panel()->setGeometry(rect());
    }
}

void FssPageOverlay::mousePressEvent(QMouseEvent* event)
{
    // The page covers everything: there is no outside to click.
    event->accept();
}

} // namespace qm
