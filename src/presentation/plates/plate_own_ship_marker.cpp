#include "presentation/plates/plate_own_ship_marker.h"

#include "presentation/map/ownship_symbol.h"

#include <QPainter>

namespace qm {

PlateOwnShipMarker::PlateOwnShipMarker(QWidget* parent) : QWidget(parent)
{
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PlateOwnShipMarker::setSymbol(bool moving, double rotation)
{
    if (moving == m_moving && (!moving || rotation == m_rotation)) {
        return;
    }
    m_moving = moving;
    m_rotation = rotation;
    update();
}

void PlateOwnShipMarker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF box(0, 0, kSize, kSize);
    if (m_moving) {
        painter.translate(box.center());
        painter.rotate(m_rotation);
        painter.translate(-box.center());
        OwnshipSymbol::paintAirplane(painter, box);
        return;
    }
    const double bullseye = OwnshipSymbol::kBullseyeSize;
    OwnshipSymbol::paintBullseye(painter, QRectF((kSize - bullseye) / 2, (kSize - bullseye) / 2, bullseye, bullseye));
}

} // namespace qm
