#include "presentation/pads/pad_title_button.h"

#include <QResizeEvent>

#include <algorithm>

namespace qm {

namespace {
// Room for the style sheet's padding on both sides.
constexpr int kPadTitleSidePadding = 20;
}

PadTitleButton::PadTitleButton(QWidget* parent) : QToolButton(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
}

void PadTitleButton::setFullText(const QString& text)
{
    m_fullText = text;
    setToolTip(QStringLiteral("Rename: ") + text);
    updateGeometry();
    elide();
}

QSize PadTitleButton::sizeHint() const
{
    ensurePolished();
    const QSize base = QToolButton::sizeHint();
    return {fontMetrics().horizontalAdvance(m_fullText) + kPadTitleSidePadding, base.height()};
}

QSize PadTitleButton::minimumSizeHint() const
{
    ensurePolished();
    const QSize base = QToolButton::minimumSizeHint();
    // At least the first letters and the ellipsis.
    return {fontMetrics().horizontalAdvance(QStringLiteral("Wwww…")) + kPadTitleSidePadding, base.height()};
}

void PadTitleButton::resizeEvent(QResizeEvent* event)
{
    QToolButton::resizeEvent(event);
    elide();
}

void PadTitleButton::elide()
{
    ensurePolished();
    const int room = std::max(0, width() - kPadTitleSidePadding);
    setText(fontMetrics().elidedText(m_fullText, Qt::ElideRight, room));
}

} // namespace qm
