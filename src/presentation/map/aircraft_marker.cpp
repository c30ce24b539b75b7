#include "presentation/map/aircraft_marker.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace qm {

AircraftMarker::AircraftMarker(std::optional<double> heading, bool showHeading, QWidget* parent)
    : QWidget(parent), m_heading(heading), m_showHeading(showHeading)
{
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AircraftMarker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintSymbol(painter, m_heading, m_showHeading);
}

void AircraftMarker::paintSymbol(QPainter& painter, std::optional<double> heading, bool showHeading)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = QColor::fromRgba(kColor);
    const QPointF c(kSize / 2.0, kSize / 2.0);
    if (showHeading) {
        const double w = kSize * 0.83; // the wedge's own box, 26.56 px
        painter.save();
        painter.translate(c);
        painter.rotate(heading.value_or(0.0));
        QPainterPath wedge;
        wedge.moveTo(0, -0.45 * w);
        wedge.lineTo(-0.15 * w, -0.15 * w);
        wedge.lineTo(0.15 * w, -0.15 * w);
        wedge.closeSubpath();
        QColor wedgeColor = color;
        wedgeColor.setAlphaF(0.6);
        painter.fillPath(wedge, wedgeColor);
        painter.restore();
    }
    const double r = kSize / 6.0; // a disc a third of the box across
    QRadialGradient glow(c, r + 10);
    QColor glowColor = color;
    glowColor.setAlphaF(0.4);
    glow.setColorAt(r / (r + 10), glowColor);
    glow.setColorAt(1.0, Qt::transparent);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(c, r + 10, r + 10);
    painter.setBrush(color);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawEllipse(c, r, r);
    painter.restore();
}

AircraftMarker* CompactAircraftMarker::create(std::optional<double> heading, bool showHeading, const QColor&, QWidget* parent)
{
    return new AircraftMarker(heading, showHeading, parent);
}

} // namespace qm
