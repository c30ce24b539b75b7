#include "presentation/common/screen_app_bar.h"

#include "presentation/common/app_theme.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/pop_or_go.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace qm {

ScreenAppBar::ScreenAppBar(const QString& title, std::optional<QString> backFallback, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("screen_app_bar"));
    setFixedHeight(kHeight);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("qm--ScreenAppBar { background: %1; border-bottom: 1px solid %2; }")
                      .arg(QColor::fromRgba(AppTheme::surface).name(), QColor::fromRgba(AppTheme::raised).name()));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(8, 0, 8, 0);
    m_row->setSpacing(4);
    if (backFallback) {
        m_back = new QToolButton;
        m_back->setObjectName(QStringLiteral("app_bar_back"));
        m_back->setIcon(MaterialIcons::icon(QStringLiteral("arrow_back"), QColor::fromRgba(AppTheme::title)));
        m_back->setIconSize({24, 24});
        m_back->setToolTip(QStringLiteral("Back"));
        m_back->setAutoRaise(true);
        const QString fallback = *backFallback;
        connect(m_back, &QToolButton::clicked, this, [this, fallback] { popOrGo(this, fallback); });
        m_row->addWidget(m_back);
    } else {
        m_row->addSpacing(8);
    }
    m_title = new QLabel(title);
    m_title->setObjectName(QStringLiteral("app_bar_title"));
    m_title->setFont(AppTheme::font(AppTheme::TextStyle::titleLarge));
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(AppTheme::title).name()));
    m_row->addWidget(m_title, 1);
}

QToolButton* ScreenAppBar::addAction(const QString& iconName, const QString& tooltip, const QString& objectName)
{
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setIcon(MaterialIcons::icon(iconName, QColor::fromRgba(AppTheme::title)));
    button->setIconSize({24, 24});
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    m_row->addWidget(button);
    return button;
}

} // namespace qm
