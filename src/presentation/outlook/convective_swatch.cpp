#include "presentation/outlook/convective_swatch.h"

#include <QPainter>

namespace qm {

ConvectiveSwatch::ConvectiveSwatch(QColor color, QSize size, QWidget* parent) : QWidget(parent), m_color(color)
{
    setFixedSize(size);
}

void ConvectiveSwatch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor fill = m_color;
    fill.setAlphaF(0.6);
    p.fillRect(rect(), fill);
    p.setPen(QPen(m_color, 1));
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace qm
