#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QApplication;
class QLabel;

namespace qm {

// The one look of the application: Fusion style with the dark palette, always (there is no light
// theme to switch to). Widgets that paint themselves take their colours and text sizes from here.
class AppTheme {
public:
    // Palette roles.
    static constexpr QRgb background = 0xFF020617;   // window background
    static constexpr QRgb surface = 0xFF0F172A;      // bars, rail, cards, dialogs, sheets
    static constexpr QRgb raised = 0xFF1E293B;       // inputs, chips, dividers, card borders
    static constexpr QRgb accent = 0xFF60A5FA;       // selected items, links
    static constexpr QRgb selection = 0xFF2563EB;    // tint behind selected items (at 20 %), FABs
    static constexpr QRgb focusBorder = 0xFF3B82F6;  // focused input border, 2 px
    static constexpr QRgb secondary = 0xFFFBBF24;
    static constexpr QRgb error = 0xFFEF4444;
    static constexpr QRgb title = 0xFFF1F5F9;        // headlines and titles
    static constexpr QRgb bodyStrong = 0xFFE2E8F0;
    static constexpr QRgb body = 0xFFCBD5E1;
    static constexpr QRgb bodyWeak = 0xFF94A3B8;
    static constexpr QRgb muted = 0xFF64748B;        // muted text, unselected icons
    static constexpr QRgb icon = 0xFF94A3B8;         // icons by default
    static constexpr QRgb snackError = 0xFFF44336;   // background of error snack bars

    // The tint behind selected navigation items: the selection colour at 20 % opacity.
    static QColor selectionTint();

    // Corner radii in logical pixels.
    static constexpr int cardRadius = 12;
    static constexpr int inputRadius = 12;
    static constexpr int chipRadius = 8;
    static constexpr int dialogRadius = 16;
    static constexpr int sheetRadius = 20;

    enum class TextStyle {
        headlineLarge,  // 28 bold
        headlineMedium, // 24 bold
        titleLarge,     // 20 bold
        titleMedium,    // 16 medium
        bodyLarge,      // 16
        bodyMedium,     // 14
        bodySmall,      // 12
        labelSmall,     // 10 medium, 0.5 letter spacing
    };
    static QFont font(TextStyle style);
    static int pixelSize(TextStyle style);
    // A text in the body font at a pixel size and colour (forms, sheets and settings rows).
    static QLabel* label(const QString& text, int pixelSize, QRgb color, bool bold = false, bool wordWrap = true);
    // "rgba(r,g,b,a)" for style sheets: the colour's red, green and blue at an opacity from 0 to 1.
    static QString rgba(const QColor& color, double opacity = 1.0);

    // Style, palette, the shapes of inputs, chips, cards and dialogs, the default font and the
    // icon font. Call once, before the first window is built.
    static void apply(QApplication& app);
    static QString styleSheet();
};

} // namespace qm
