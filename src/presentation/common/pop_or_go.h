#pragma once

#include <QString>

class QWidget;

namespace qm {

// Back buttons of screens: pops the current page when there is one to pop, else goes to the
// fallback location.
void popOrGo(const QWidget* context, const QString& fallbackLocation);
// True when a router is above the widget and can pop.
bool canPopSafely(const QWidget* context);

} // namespace qm
