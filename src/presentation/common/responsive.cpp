#include "presentation/common/responsive.h"

#include <QWidget>

namespace qm {

ScreenSize Responsive::screenSizeForWidth(double logicalWidth)
{
    if (logicalWidth >= 1024) {
        return ScreenSize::expanded;
    }
    if (logicalWidth >= 600) {
        return ScreenSize::medium;
    }
    return ScreenSize::compact;
}

ScreenSize Responsive::screenSize(const QWidget* widget)
{
    const QWidget* window = widget ? widget->window() : nullptr;
    return screenSizeForWidth(window ? window->width() : 0);
}

double Responsive::bodyTopInset(const QWidget* widget, const QMargins& safeArea)
{
    return isDesktop(widget) ? safeArea.top() : 0.0;
}

double Responsive::rightEdgeInset(double baseOffset, const QMargins& safeArea) { return baseOffset + safeArea.right(); }

} // namespace qm
