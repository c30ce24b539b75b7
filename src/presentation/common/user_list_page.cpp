#include "presentation/common/user_list_page.h"

#include "presentation/common/app_theme.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/constrained_content.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/tap_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qm {

UserListPage::UserListPage(const QString& spinnerKey, QWidget* parent) : QStackedWidget(parent)
{
    auto* spinnerPage = new QWidget;
    auto* spinnerLayout = new QVBoxLayout(spinnerPage);
    auto* spinner = new CircularProgressIndicator(QColor::fromRgba(AppTheme::accent), spinnerPage);
    spinner->setObjectName(spinnerKey);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    addWidget(spinnerPage);
}

int UserListPage::addEmptyPage(const QString& key, const QString& icon, const QString& heading, int headingPx, const QString& text, int spacing,
                               QWidget* action)
{
    auto* empty = new QWidget;
    empty->setObjectName(key);
    auto* column = new QVBoxLayout(empty);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(spacing);
    QLabel* big = glyph(icon, AppTheme::muted, 64, empty);
    big->setAlignment(Qt::AlignCenter);
    column->addWidget(big);
    auto* title = new QLabel(heading, empty);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: bold;").arg(color(AppTheme::title)).arg(headingPx));
    column->addWidget(title);
    auto* line = new QLabel(text, empty);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(color(AppTheme::bodyWeak)));
    column->addWidget(line);
    if (action) {
        action->setParent(empty);
        column->addWidget(action, 0, Qt::AlignCenter);
    }
    return addWidget(new ConstrainedContent(empty));
}

int UserListPage::addList(const QString& listKey)
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    if (!listKey.isEmpty()) {
        list->setObjectName(listKey);
    }
    m_listLayout = new QVBoxLayout(list);
    m_listLayout->setContentsMargins(16, 16, 16, 16);
    m_listLayout->setSpacing(8);
    scroll->setWidget(new ConstrainedContent(list));
    return addWidget(scroll);
}

void UserListPage::clearList()
{
    while (QLayoutItem* old = m_listLayout->takeAt(0)) {
        if (QWidget* gone = old->widget()) {
            gone->hide();
            gone->setParent(nullptr);
            gone->deleteLater();
        }
        delete old;
    }
}

QString UserListPage::color(QRgb rgb) { return QColor::fromRgba(rgb).name(QColor::HexArgb); }

QLabel* UserListPage::glyph(const QString& name, QRgb rgb, int size, QWidget* parent)
{
    auto* label = new QLabel(MaterialIcons::glyph(name), parent);
    label->setFont(MaterialIcons::font(size));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color(rgb)));
    return label;
}

TapCard* UserListPage::card(const QString& key, std::function<void()> onTap, QHBoxLayout** row)
{
    auto* card = new TapCard(std::move(onTap));
    card->setObjectName(key);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                            .arg(key, color(AppTheme::surface), color(AppTheme::raised)));
    *row = new QHBoxLayout(card);
    (*row)->setContentsMargins(12, 10, 6, 10);
    (*row)->setSpacing(12);
    return card;
}

QPushButton* UserListPage::sheetEntry(const QString& key, const QString& icon, QRgb iconColor, const QString& title, const QString& subtitle,
                                      QRgb titleColor)
{
    auto* button = new QPushButton;
    button->setObjectName(key);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 10px 12px; border-radius: 8px; }"
                                         "QPushButton:hover { background: %1; }")
                              .arg(color(AppTheme::raised)));
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(14);
    row->addWidget(glyph(icon, iconColor, 22, button));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* titleLabel = new QLabel(title, button);
    titleLabel->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(color(titleColor)));
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto* sub = new QLabel(subtitle, button);
        sub->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(color(AppTheme::muted)));
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    button->setMinimumHeight(subtitle.isEmpty() ? 48 : 58);
    for (QLabel* child : button->findChildren<QLabel*>()) {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return button;
}

} // namespace qm
