#include "presentation/common/circular_progress_indicator.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace qm {

CircularProgressIndicator::CircularProgressIndicator(QColor color, QWidget* parent)
    : QWidget(parent), m_color(color), m_turn(new QVariantAnimation(this))
{
    m_turn->setStartValue(0);
    m_turn->setEndValue(360);
    m_turn->setDuration(1000);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toInt();
        update();
    });
}

void CircularProgressIndicator::setColor(QColor color)
{
    m_color = color;
    update();
}

void CircularProgressIndicator::setStrokeWidth(qreal width)
{
    m_strokeWidth = width;
    update();
}

void CircularProgressIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height()) - m_strokeWidth;
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    QPen pen(m_color, m_strokeWidth, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    // A three-quarter arc that turns; Qt's angles are in sixteenths of a degree, counter-clockwise.
    painter.drawArc(box, -m_angle * 16, 270 * 16);
}

void CircularProgressIndicator::showEvent(QShowEvent* event)
{
    m_turn->start();
    QWidget::showEvent(event);
}

void CircularProgressIndicator::hideEvent(QHideEvent* event)
{
    // Nothing turns while nobody sees it.
    m_turn->stop();
    QWidget::hideEvent(event);
}

} // namespace qm
