#include "presentation/common/modal_overlay.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace qm {

namespace {
void resumeOverlayWaiter(std::coroutine_handle<> waiter)
{
    if (!waiter) {
        return;
    }
    // The application object outlives every overlay, so the resumption is never dropped.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
}
} // namespace

ModalOverlay::ModalOverlay(QWidget* host)
    : QWidget(host), m_host(host), m_state(std::make_shared<Completion::State>())
{
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    host->installEventFilter(this);
    fitToHost();
}

ModalOverlay::~ModalOverlay()
{
    if (!m_state->done) {
        m_state->done = true;
        resumeOverlayWaiter(std::exchange(m_state->waiter, {}));
    }
}

void ModalOverlay::finish(std::optional<std::any> value)
{
    if (m_state->done) {
        return;
    }
    m_state->done = true;
    m_state->value = std::move(value);
    resumeOverlayWaiter(std::exchange(m_state->waiter, {}));
    hide();
    deleteLater();
}

QWidget* ModalOverlay::hostFor(QWidget* context)
{
    for (QWidget* w = context; w; w = w->parentWidget()) {
        if (w->property("qmSheetHost").toBool() || w->property("qmWindowContent").toBool()) {
            return w;
        }
        if (w->isWindow()) {
            return w;
        }
    }
    return context;
}

QWidget* ModalOverlay::windowHostFor(QWidget* context)
{
    for (QWidget* w = context; w; w = w->parentWidget()) {
        if (w->property("qmWindowContent").toBool() || w->isWindow()) {
            return w;
        }
    }
    return context;
}

bool ModalOverlay::isInsideOverlay(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const ModalOverlay*>(w)) {
            return true;
        }
    }
    return false;
}

void ModalOverlay::setPanel(QWidget* panel)
{
    m_panel = panel;
    m_panel->setParent(this);
    // Content that grows or shrinks while open (a message appearing) resizes the panel.
    m_panel->installEventFilter(this);
    layoutPanel();
}

void ModalOverlay::fitToHost()
{
    if (!m_host) {
        return;
    }
    setGeometry(m_host->rect());
    if (m_panel) {
        layoutPanel();
    }
}

bool ModalOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host && event->type() == QEvent::Resize) {
        fitToHost();
    } else if (watched == m_panel && m_panel && event->type() == QEvent::LayoutRequest) {
        layoutPanel();
    }
    return QWidget::eventFilter(watched, event);
}

void ModalOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 138));
}

void ModalOverlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ModalOverlay::mousePressEvent(QMouseEvent* event)
{
    // Presses that reach the overlay itself landed outside the panel.
    if (event->button() == Qt::LeftButton) {
        dismiss();
    }
    event->accept();
}

} // namespace qm
