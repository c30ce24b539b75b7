#include "presentation/route/route_waypoint_chip.h"

#include "presentation/common/material_icons.h"
#include "presentation/route/route_panel_kit.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace qm {
namespace {
constexpr int kChipHeight = 28;
constexpr int kChipDragStart = 4;
} // namespace

RouteWaypointChip::RouteWaypointChip(Waypoint waypoint, int index, bool first, bool last, bool draggable, Clock& clock, QWidget* parent)
    : QWidget(parent), m_waypoint(std::move(waypoint)), m_index(index), m_draggable(draggable), m_clock(clock),
      m_colour(colourFor(m_waypoint, first, last)), m_icon(iconFor(m_waypoint, first, last))
{
    setObjectName(QStringLiteral("waypoint_%1").arg(index));
    setProperty("dropKey", QStringLiteral("drop_%1").arg(index));
    setCursor(Qt::PointingHandCursor);
    setToolTip(m_waypoint.displayName());
    setFixedSize(sizeHint());
}

RouteWaypointChip::~RouteWaypointChip()
{
    cancelLongPress();
}

QColor RouteWaypointChip::colourFor(const Waypoint& waypoint, bool first, bool last)
{
    if (first) {
        return QColor::fromRgba(RoutePanelKit::green);
    }
    if (last) {
        return QColor::fromRgba(RoutePanelKit::red);
    }
    switch (waypoint.type) {
    case WaypointType::airport: return QColor::fromRgba(RoutePanelKit::green);
    case WaypointType::navaid: return QColor::fromRgba(RoutePanelKit::cyan);
    case WaypointType::fix: return QColor::fromRgba(RoutePanelKit::magenta);
    case WaypointType::coordinate: return QColor::fromRgba(RoutePanelKit::blue);
    }
    return QColor::fromRgba(RoutePanelKit::blue);
}

QString RouteWaypointChip::iconFor(const Waypoint& waypoint, bool first, bool last)
{
    if (first) {
        return QStringLiteral("flight_takeoff");
    }
    if (last) {
        return QStringLiteral("flight_land");
    }
    switch (waypoint.type) {
    case WaypointType::airport: return QStringLiteral("local_airport");
    case WaypointType::navaid: return QStringLiteral("cell_tower");
    case WaypointType::fix: return QStringLiteral("place");
    case WaypointType::coordinate: return QStringLiteral("gps_fixed");
    }
    return QStringLiteral("place");
}

QSize RouteWaypointChip::sizeHint() const
{
    const QFontMetrics metrics(RoutePanelKit::mono(12));
    return {8 + 14 + 4 + metrics.horizontalAdvance(m_waypoint.displayName()) + 4 + 14 + 6, kChipHeight};
}

QRect RouteWaypointChip::closeRect() const
{
    return {width() - 22, 0, 22, height()};
}

void RouteWaypointChip::setDragSource(bool source)
{
    if (m_source != source) {
        m_source = source;
        update();
    }
}

void RouteWaypointChip::setDropHover(bool hover)
{
    if (m_dropHover != hover) {
        m_dropHover = hover;
        update();
    }
}

void RouteWaypointChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_source ? 0.3 : 1.0);
    QColor tint = m_colour;
    tint.setAlphaF(0.15);
    QColor border = m_colour;
    border.setAlphaF(0.6);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(border, 1));
    painter.setBrush(tint);
    painter.drawRoundedRect(box, 8, 8);
    if (m_dropHover) {
        painter.setPen(QPen(QColor::fromRgba(0xFF3B82F6), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 8, 8);
    }
    painter.setFont(MaterialIcons::font(14));
    painter.setPen(m_colour);
    painter.drawText(QRectF(7, 0, 16, height()), Qt::AlignCenter, MaterialIcons::glyph(m_icon));
    painter.setFont(RoutePanelKit::mono(12));
    painter.drawText(QRectF(26, 0, width() - 26 - 20, height()), Qt::AlignLeft | Qt::AlignVCenter, m_waypoint.displayName());
    painter.setFont(MaterialIcons::font(13));
    painter.drawText(closeRect().adjusted(0, 0, -4, 0), Qt::AlignCenter, MaterialIcons::glyph(QStringLiteral("close")));
}

void RouteWaypointChip::cancelLongPress()
{
    if (m_longPress) {
        m_clock.cancel(*m_longPress);
        m_longPress.reset();
    }
}

void RouteWaypointChip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        Q_EMIT optionsRequested(m_index);
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    m_pressed = true;
    m_dragging = false;
    m_longPressFired = false;
    m_pressPos = event->position().toPoint();
    cancelLongPress();
    QPointer<RouteWaypointChip> self(this);
    m_longPress = m_clock.schedule(500, [self] {
        if (!self || !self->m_pressed || self->m_dragging) {
            return;
        }
        self->m_longPress.reset();
        self->m_longPressFired = true;
        Q_EMIT self->optionsRequested(self->m_index);
    });
    event->accept();
}

void RouteWaypointChip::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed || !m_draggable || m_longPressFired) {
        return;
    }
    if (!m_dragging && (event->position().toPoint() - m_pressPos).manhattanLength() < kChipDragStart) {
        return;
    }
    if (!m_dragging) {
        m_dragging = true;
        cancelLongPress();
    }
    Q_EMIT dragMoved(m_index, event->globalPosition().toPoint());
}

void RouteWaypointChip::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        return;
    }
    m_pressed = false;
    cancelLongPress();
    const bool dragging = m_dragging;
    m_dragging = false;
    const int index = m_index;
    if (dragging) {
        // The row may rebuild (and delete this chip) while it handles the drop.
        Q_EMIT dragEnded(index, event->globalPosition().toPoint());
        return;
    }
    if (m_longPressFired) {
        return;
    }
    if (closeRect().contains(event->position().toPoint())) {
        Q_EMIT removeRequested(index);
    } else if (rect().contains(event->position().toPoint())) {
        Q_EMIT tapped(index);
    }
}

} // namespace qm
