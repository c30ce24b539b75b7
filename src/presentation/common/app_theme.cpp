#include "presentation/common/app_theme.h"

#include "presentation/common/app_style.h"

#include <QLabel>

#include "presentation/common/material_icons.h"

#include <QApplication>
#include <QPalette>

#include <algorithm>

// Resources of a static library are registered by hand, outside any namespace.
static void qmInitAppThemeResources() { Q_INIT_RESOURCE(app_theme); }

namespace qm {

QColor AppTheme::selectionTint()
{
    QColor tint = QColor::fromRgba(selection);
    tint.setAlphaF(0.2f);
    return tint;
}

int AppTheme::pixelSize(TextStyle style)
{
    switch (style) {
    case TextStyle::headlineLarge: return 28;
    case TextStyle::headlineMedium: return 24;
    case TextStyle::titleLarge: return 20;
    case TextStyle::titleMedium: return 16;
    case TextStyle::bodyLarge: return 16;
    case TextStyle::bodyMedium: return 14;
    case TextStyle::bodySmall: return 12;
    case TextStyle::labelSmall: return 10;
    }
    return 14;
}

QString AppTheme::rgba(const QColor& color, double opacity)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(std::clamp(opacity, 0.0, 1.0));
}

QLabel* AppTheme::label(const QString& text, int pixelSize, QRgb color, bool bold, bool wordWrap)
{
    auto* label = new QLabel(text);
    QFont font = AppTheme::font(TextStyle::bodyMedium);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setWordWrap(wordWrap);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(color).name()));
    return label;
}

QFont AppTheme::font(TextStyle style)
{
    QFont f = QApplication::font();
    f.setPixelSize(pixelSize(style));
    switch (style) {
    case TextStyle::headlineLarge:
    case TextStyle::headlineMedium:
    case TextStyle::titleLarge:
        f.setWeight(QFont::Bold);
        break;
    case TextStyle::titleMedium:
        f.setWeight(QFont::Medium);
        break;
    case TextStyle::labelSmall:
        f.setWeight(QFont::Medium);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
        break;
    default:
        f.setWeight(QFont::Normal);
        break;
    }
    return f;
}

QString AppTheme::styleSheet()
{
    static const bool resourcesRegistered = [] {
        qmInitAppThemeResources();
        return true;
    }();
    Q_UNUSED(resourcesRegistered);
    const auto hex = [](QRgb rgb) { return QColor::fromRgb(rgb).name(); };
    QString css;
    // Input fields: filled, no border at rest, 2 px focus border; the padding keeps the text where
    // the 1 px less border would move it.
    css += QStringLiteral("QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox, QComboBox, QDateEdit, QDateTimeEdit,"
                          " QTimeEdit {"
                          " background: %1; color: %2; border: 2px solid %1; border-radius: %3px;"
                          " padding: 12px 14px; }")
               .arg(hex(raised), hex(bodyStrong))
               .arg(inputRadius);
    // The combo box's drop-down: the arrow alone on the field, not a boxed platform button; its
    // list in the field's colours.
    css += QStringLiteral("QComboBox::drop-down, QDateEdit::drop-down, QDateTimeEdit::drop-down { border: none;"
                          " background: transparent; width: 32px; }"
                          " QComboBox::down-arrow, QDateEdit::down-arrow, QDateTimeEdit::down-arrow {"
                          " image: url(:/qm/ui/combo_arrow.svg); width: 16px; height: 16px; }"
                          " QComboBox QAbstractItemView { background: %1; color: %2; border: 1px solid %3;"
                          " selection-background-color: %4; outline: none; }")
               .arg(hex(raised), hex(bodyStrong), hex(surface), hex(focusBorder));
    // Scroll bars: thin and dark, no arrows, so no screen shows the light platform bar.
    css += QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }"
                          " QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }"
                          " QScrollBar::handle { background: #334155; border-radius: 4px; margin: 2px; }"
                          " QScrollBar::handle:vertical { min-height: 40px; }"
                          " QScrollBar::handle:horizontal { min-width: 40px; }"
                          " QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
                          " QScrollBar::add-page, QScrollBar::sub-page { background: none; }");
    css += QStringLiteral("QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QSpinBox:focus,"
                          " QDoubleSpinBox:focus, QComboBox:focus, QDateEdit:focus, QDateTimeEdit:focus, QTimeEdit:focus {"
                          " border: 2px solid %1; }")
               .arg(hex(focusBorder));
    // Buttons: a filled dark button by default, never the light platform box; a checkable one
    // (a year or filter chip) shows its checked state in the selection tint and accent. Screens
    // that give a button the design's own colour do so on top of this.
    css += QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px; padding: 8px 16px; }"
                          " QPushButton:hover { background: #334155; }"
                          " QPushButton:pressed { background: #475569; }"
                          " QPushButton:disabled { color: %4; }"
                          " QPushButton:flat { background: transparent; }"
                          " QPushButton:checked { background: %5; color: %6; }"
                          " QPushButton:focus { outline: none; }"
                          " QDialogButtonBox QPushButton { min-width: 72px; }")
               .arg(hex(raised), hex(bodyStrong))
               .arg(chipRadius)
               .arg(hex(muted), rgba(QColor::fromRgb(selection), 0.35), hex(accent));
    // A button that does the screen's main thing ("Save", "Add First Item") in the accent.
    css += QStringLiteral("QPushButton[qmPrimary=\"true\"], QDialogButtonBox QPushButton:default {"
                          " background: %1; color: #FFFFFF; }"
                          " QPushButton[qmPrimary=\"true\"]:hover, QDialogButtonBox QPushButton:default:hover { background: %2; }")
               .arg(hex(selection), hex(focusBorder));
    // Check boxes and radio buttons: a dark box with the accent when on.
    css += QStringLiteral("QCheckBox, QRadioButton { color: %1; spacing: 8px; }"
                          " QCheckBox::indicator { width: 18px; height: 18px; border: 2px solid %2; border-radius: 4px;"
                          " background: transparent; }"
                          " QCheckBox::indicator:checked { background: %3; border-color: %3; image: url(:/qm/ui/check_mark.svg); }"
                          " QCheckBox::indicator:disabled { border-color: %4; }")
               .arg(hex(bodyStrong), hex(bodyWeak), hex(selection), hex(raised));
    // Tab bars: text tabs on the page's own background, the selected one underlined in the
    // accent. A sheet in the procedure colours marks its tab bar qmTabs="procedure".
    css += QStringLiteral("QTabWidget::pane { border: none; }"
                          " QTabBar { background: transparent; }"
                          " QTabBar::tab { color: %1; background: transparent; padding: 10px 14px; border: none;"
                          " border-bottom: 2px solid transparent; font-weight: bold; }"
                          " QTabBar::tab:selected { color: %2; border-bottom: 2px solid %3; }"
                          " QTabBar::tab:hover:!selected { color: %4; }"
                          " QTabBar QToolButton { background: %5; border: none; color: %1; }"
                          " QTabBar[qmTabs=\"procedure\"]::tab { padding: 8px 10px; }"
                          " QTabBar[qmTabs=\"procedure\"]::tab:selected { color: #E879F9; border-bottom: 2px solid #D946EF; }")
               .arg(hex(bodyWeak), hex(title), hex(accent), hex(bodyStrong), hex(background));
    css += QStringLiteral("QToolTip { background: %1; color: %2; border: 1px solid %3; padding: 4px; }")
               .arg(hex(surface), hex(bodyStrong), hex(raised));
    // Cards and chips opt in through their object's class property.
    css += QStringLiteral("QFrame[qmCard=\"true\"] { background: %1; border: 1px solid rgba(30,41,59,128);"
                          " border-radius: %2px; }")
               .arg(hex(surface))
               .arg(cardRadius);
    css += QStringLiteral("QPushButton[qmChip=\"true\"] { background: %1; color: %2; border: none;"
                          " border-radius: %3px; padding: 6px 12px; }")
               .arg(hex(raised), hex(bodyStrong))
               .arg(chipRadius);
    // A checked chip (the year a list is filtered to) stands out from the others.
    css += QStringLiteral("QPushButton[qmChip=\"true\"]:checked { background: %1; color: %2; }")
               .arg(rgba(QColor::fromRgb(selection), 0.35), hex(accent));
    css += QStringLiteral("QFrame[frameShape=\"4\"], QFrame[frameShape=\"5\"] { color: %1; }").arg(hex(raised));
    return css;
}

void AppTheme::apply(QApplication& app)
{
    app.setStyle(new AppStyle);
    QPalette p;
    const QColor window = QColor::fromRgb(background);
    const QColor base = QColor::fromRgb(raised);
    const QColor text = QColor::fromRgb(bodyStrong);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor::fromRgb(surface));
    p.setColor(QPalette::ToolTipBase, QColor::fromRgb(surface));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor::fromRgb(surface));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor::fromRgb(title));
    p.setColor(QPalette::Link, QColor::fromRgb(accent));
    p.setColor(QPalette::Highlight, QColor::fromRgb(selection));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor::fromRgb(muted));
    p.setColor(QPalette::Mid, base);
    p.setColor(QPalette::Dark, base);
    // Fusion draws bevels and tab edges in the light roles: left white, they drew light rules.
    p.setColor(QPalette::Light, base);
    p.setColor(QPalette::Midlight, base);
    for (auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText}) {
        p.setColor(QPalette::Disabled, role, QColor::fromRgb(muted));
    }
    app.setPalette(p);
    QFont f = app.font();
    f.setPixelSize(pixelSize(TextStyle::bodyMedium));
    app.setFont(f);
    app.setStyleSheet(styleSheet());
    MaterialIcons::family();
}

} // namespace qm
