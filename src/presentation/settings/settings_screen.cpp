#include "presentation/settings/settings_screen.h"

#include "presentation/common/app_router.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/constrained_content.h"
#include "presentation/common/material_icons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qm {
namespace {

QLabel* settingsText(const QString& text, QRgb color, AppTheme::TextStyle style)
{
    auto* label = new QLabel(text);
    label->setFont(AppTheme::font(style));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QColor::fromRgb(color).name()));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

SettingsScreen::SettingsScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settings_screen"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 20, 16, 24);
    column->setSpacing(10);
    column->addWidget(settingsText(QStringLiteral("Settings"), AppTheme::title, AppTheme::TextStyle::headlineMedium));
    column->addSpacing(8);
    QLabel* section = settingsText(QStringLiteral("My Aircraft & Pilots"), AppTheme::bodyWeak, AppTheme::TextStyle::titleMedium);
    section->setObjectName(QStringLiteral("settings_section_aircraft"));
    column->addWidget(section);
    auto* card = new QFrame;
    card->setProperty("qmCard", true);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(0, 4, 0, 4);
    cardColumn->addWidget(entry(QStringLiteral("settings_aircraft_profiles"), QStringLiteral("flight"), QStringLiteral("Aircraft Profiles"),
                                QStringLiteral("Manage your aircraft and performance data"), QStringLiteral("/settings/aircraft")));
    column->addWidget(card);
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(new ConstrainedContent(content));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

QWidget* SettingsScreen::entry(const QString& key, const QString& icon, const QString& title, const QString& subtitle, const QString& location)
{
    auto* button = new QPushButton;
    button->setObjectName(key);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(subtitle);
    button->setMinimumHeight(64);
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; text-align: left; }"
                                         "QPushButton:hover { background: %1; }")
                              .arg(QColor::fromRgb(AppTheme::raised).name()));
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(16, 10, 12, 10);
    row->setSpacing(14);
    auto* glyph = new QLabel;
    glyph->setPixmap(MaterialIcons::icon(icon, QColor::fromRgb(AppTheme::accent)).pixmap(24, 24));
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(glyph);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(settingsText(title, AppTheme::title, AppTheme::TextStyle::bodyLarge));
    texts->addWidget(settingsText(subtitle, AppTheme::bodyWeak, AppTheme::TextStyle::bodySmall));
    row->addLayout(texts, 1);
    auto* chevron = new QLabel;
    chevron->setPixmap(MaterialIcons::icon(QStringLiteral("chevron_right")).pixmap(22, 22));
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(chevron);
    connect(button, &QPushButton::clicked, this, [this, location] {
        if (AppRouter* router = AppRouter::of(this)) {
            router->push(location);
        }
    });
    return button;
}

} // namespace qm
