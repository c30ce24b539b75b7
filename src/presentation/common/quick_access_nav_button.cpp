#include "presentation/common/quick_access_nav_button.h"

#include "presentation/common/app_theme.h"
#include "presentation/common/material_icons.h"

#include <QPainter>

namespace qm {

QuickAccessNavButton::QuickAccessNavButton(const QuickAccessTool& tool, bool selected, QWidget* parent)
    : QuickAccessNavButton(tool.icon, tool.label, Look{}, parent)
{
    m_tool = tool;
    m_selected = selected;
    setObjectName(QStringLiteral("quick-access-") + tool.id);
    setToolTip(tool.label);
}

QuickAccessNavButton::QuickAccessNavButton(QString iconName, const QString& label, Look look, QWidget* parent)
    : QAbstractButton(parent), m_iconName(std::move(iconName)), m_look(look)
{
    setText(label);
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(label);
}

void QuickAccessNavButton::setSelected(bool selected)
{
    if (m_selected != selected) {
        m_selected = selected;
        update();
    }
}

QSize QuickAccessNavButton::sizeHint() const
{
    QFont f = font();
    f.setPixelSize(m_look.labelSize);
    const QFontMetrics metrics(f);
    const int width = std::max(m_look.iconSize, metrics.horizontalAdvance(text())) + 2 * m_look.horizontalPadding;
    return {std::max(width, 48), 6 + m_look.iconSize + 2 + metrics.height() + 6};
}

void QuickAccessNavButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = QColor::fromRgb(m_selected ? AppTheme::accent : AppTheme::muted);
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::selectionTint());
        painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 8, 8);
    }
    QFont f = font();
    f.setPixelSize(m_look.labelSize);
    f.setWeight(QFont::Medium);
    const QFontMetrics metrics(f);
    const int contentHeight = m_look.iconSize + 2 + metrics.height();
    const int top = (height() - contentHeight) / 2;
    painter.setPen(color);
    painter.setFont(MaterialIcons::font(m_look.iconSize));
    painter.drawText(QRect(0, top, width(), m_look.iconSize), Qt::AlignCenter, MaterialIcons::glyph(m_iconName));
    painter.setFont(f);
    painter.drawText(QRect(0, top + m_look.iconSize + 2, width(), metrics.height()), Qt::AlignCenter, text());
    if (hasFocus()) {
        painter.setPen(QPen(QColor::fromRgb(AppTheme::focusBorder), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 8, 8);
    }
}

} // namespace qm
