#include "presentation/route/nav_log_winds_chip.h"

#include <algorithm>

namespace qm {

NavLogWindsChip::NavLogWindsChip(QWidget* parent) : QPushButton(parent)
{
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // The face set here, not in the style sheet, so that the widths measured are the ones drawn.
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
}

void NavLogWindsChip::setFullText(const QString& text)
{
    m_full = text;
    setToolTip(text);
    updateGeometry();
    elide();
}

void NavLogWindsChip::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    elide();
}

void NavLogWindsChip::elide() { setText(fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(0, width() - kChrome))); }

} // namespace qm
