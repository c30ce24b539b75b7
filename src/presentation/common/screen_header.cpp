#include "presentation/common/screen_header.h"

#include "presentation/common/app_theme.h"
#include "presentation/common/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace qm {

ScreenHeader::ScreenHeader(const QString& title, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("screen_header"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("qm--ScreenHeader { background: %1; border-bottom: 1px solid %2; }")
                      .arg(QColor::fromRgba(AppTheme::surface).name(), QColor::fromRgba(AppTheme::raised).name()));
    setFixedHeight(56);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(8, 0, 8, 0);
    m_row->setSpacing(4);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("screen_title"));
    m_title->setFont(AppTheme::font(AppTheme::TextStyle::titleLarge));
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(AppTheme::title).name()));
    m_title->setContentsMargins(8, 0, 0, 0);
    m_row->addWidget(m_title, 1);
}

QToolButton* ScreenHeader::iconButton(const QString& iconName, const QString& toolTip, const QString& key, QWidget* parent,
                                      int pixelSize)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(key);
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(MaterialIcons::font(pixelSize));
    button->setText(MaterialIcons::glyph(iconName));
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; padding: 6px; border-radius: 18px; }"
                                         "QToolButton:hover { background: %2; }"
                                         "QToolButton:disabled { color: %3; }")
                              .arg(QColor::fromRgba(AppTheme::bodyStrong).name(), QColor::fromRgba(AppTheme::raised).name(),
                                   QColor::fromRgba(0xFF475569).name()));
    button->setMinimumSize(40, 40);
    return button;
}

QToolButton* ScreenHeader::setLeading(const QString& iconName, const QString& toolTip, const QString& key)
{
    if (!m_leading) {
        m_leading = iconButton(iconName, toolTip, key, this);
        m_row->insertWidget(0, m_leading);
        m_title->setContentsMargins(0, 0, 0, 0);
    }
    return m_leading;
}

QToolButton* ScreenHeader::addAction(const QString& iconName, const QString& toolTip, const QString& key)
{
    QToolButton* button = iconButton(iconName, toolTip, key, this);
    m_row->addWidget(button);
    return button;
}

void ScreenHeader::addWidget(QWidget* widget) { m_row->addWidget(widget); }

void ScreenHeader::setTitle(const QString& title) { m_title->setText(title); }

} // namespace qm
