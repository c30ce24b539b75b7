#include "presentation/common/tap_card.h"

#include <QMouseEvent>

namespace qm {

TapCard::TapCard(std::function<void()> onTap, QWidget* parent) : QFrame(parent), m_onTap(std::move(onTap))
{
    setCursor(Qt::PointingHandCursor);
}

void TapCard::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    const QRect area = m_tapArea ? m_tapArea->geometry() : rect();
    if (event->button() == Qt::LeftButton && area.contains(at) && m_onTap) {
        // The action may delete this card (a list rebuilt): call a copy.
        const auto onTap = m_onTap;
        onTap();
    }
}

} // namespace qm
