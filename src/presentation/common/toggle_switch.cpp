#include "presentation/common/toggle_switch.h"

#include "presentation/common/app_theme.h"

#include <QPainter>

namespace qm {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) {
        painter.setOpacity(0.4);
    }
    const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
    const QColor on = QColor::fromRgba(AppTheme::selection);
    painter.setPen(hasFocus() ? QPen(QColor::fromRgba(AppTheme::focusBorder), 1.5) : Qt::NoPen);
    painter.setBrush(isChecked() ? on : QColor::fromRgba(AppTheme::raised));
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const double knob = height() - 6;
    const double x = isChecked() ? width() - knob - 3 : 3;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? QColor(Qt::white) : QColor::fromRgba(AppTheme::bodyWeak));
    painter.drawEllipse(QRectF(x, 3, knob, knob));
}

} // namespace qm
