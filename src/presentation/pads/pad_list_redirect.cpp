#include "presentation/pads/pad_list_redirect.h"

#include "presentation/common/app_router.h"

#include <QPointer>
#include <QTimer>

namespace qm {

PadListRedirect::PadListRedirect(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("pad_list_redirect")); }

void PadListRedirect::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_done) {
        return;
    }
    m_done = true;
    QPointer<PadListRedirect> self(this);
    // After the first frame, and only if the page is still shown.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->isVisible()) {
            return;
        }
        if (AppRouter* router = AppRouter::of(self)) {
            router->go(QStringLiteral("/scratchpad"));
        }
    });
}

} // namespace qm
