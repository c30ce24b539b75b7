#include "presentation/common/constrained_content.h"

#include "presentation/common/responsive.h"

#include <QEvent>

namespace qm {

ConstrainedContent::ConstrainedContent(QWidget* child, QWidget* parent, int maxWidth)
    : QWidget(parent), m_child(child), m_maxWidth(maxWidth)
{
    m_child->setParent(this);
    place();
}

QSize ConstrainedContent::sizeHint() const { return m_child->sizeHint(); }
QSize ConstrainedContent::minimumSizeHint() const { return m_child->minimumSizeHint(); }

void ConstrainedContent::resizeEvent(QResizeEvent*) { place(); }

bool ConstrainedContent::event(QEvent* event)
{
    // The compact/wide choice follows the window, which may change without this widget resizing.
    if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest) {
        place();
    }
    // The child grew or shrank (rows added after a load): the scroll area or layout around this
    // widget has to ask again for its size.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
    }
    return QWidget::event(event);
}

void ConstrainedContent::place()
{
    if (Responsive::isCompact(this) || width() <= m_maxWidth) {
        m_child->setGeometry(rect());
        return;
    }
    m_child->setGeometry(QRect((width() - m_maxWidth) / 2, 0, m_maxWidth, height()));
}

} // namespace qm
