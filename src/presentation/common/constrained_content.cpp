#include "presentation/common/constrained_content.h"

#include "presentation/common/responsive.h"

#include <QEvent>

namespace qm {

ConstrainedContent::ConstrainedContent(QWidget* child, QWidget* parent, int maxWidth)
    : QWidget(parent), m_child(child), m_maxWidth(maxWidth)
{
    m_child->setParent(this);
    // A scroll area reads this flag, not hasHeightForWidth(), of a widget without a layout;
    // heightForWidth() answers -1 while the child has no height for width, which changes nothing.
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    place();
}

QSize ConstrainedContent::sizeHint() const { return m_child->sizeHint(); }
QSize ConstrainedContent::minimumSizeHint() const { return m_child->minimumSizeHint(); }

bool ConstrainedContent::hasHeightForWidth() const { return m_child->hasHeightForWidth(); }

int ConstrainedContent::heightForWidth(int width) const
{
    return m_child->hasHeightForWidth() ? m_child->heightForWidth(childWidth(width)) : -1;
}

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

int ConstrainedContent::childWidth(int width) const
{
    return Responsive::isCompact(this) || width <= m_maxWidth ? width : m_maxWidth;
}

void ConstrainedContent::place()
{
    const int childW = childWidth(width());
    m_child->setGeometry(QRect((width() - childW) / 2, 0, childW, height()));
}

} // namespace qm
