#include "presentation/common/elided_label.h"

#include <algorithm>

namespace qm {

ElidedLabel::ElidedLabel(const QString& text, Qt::Alignment alignment, QWidget* parent) : QLabel(text, parent), m_full(text)
{
    setAlignment(alignment | Qt::AlignVCenter);
    setToolTip(text);
    setMinimumWidth(0);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize ElidedLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(m_full) + m.left() + m.right() + 2, QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const { return {0, QLabel::minimumSizeHint().height()}; }

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    const QMargins m = contentsMargins();
    setText(fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(0, width() - m.left() - m.right())));
}

} // namespace qm
