#pragma once

#include <QMargins>

class QWidget;

namespace qm {

enum class ScreenSize { compact, medium, expanded };

// Size classes of the window, which screens use to choose their layout.
class Responsive {
public:
    static ScreenSize screenSizeForWidth(double logicalWidth);

    // The class of the window that holds the widget.
    static ScreenSize screenSize(const QWidget* widget);
    static bool isCompact(const QWidget* widget) { return screenSize(widget) == ScreenSize::compact; }
    static bool isExpanded(const QWidget* widget) { return screenSize(widget) == ScreenSize::expanded; }
    static bool isDesktop(const QWidget* widget) { return screenSize(widget) != ScreenSize::compact; }

    // Desktop windows have no system bars over the content, so the safe area is empty unless
    // given; the insets follow the same rules as on devices that have one.
    static double bodyTopInset(const QWidget* widget, const QMargins& safeArea = {});
    static double rightEdgeInset(double baseOffset, const QMargins& safeArea = {});
};

} // namespace qm
