/*
 * Paints a fixed-size chip and sorts mouse input into two signals. A left press starts a 500 ms
 * timer on the shared clock; whichever comes first, the timer or the release, decides between
 * asking for options and toggling. The chip does not change its own expanded state: that is set at
 * construction, and toggled only tells the listener.
 */
#include "presentation/route/route_procedure_chip.h"

#include "presentation/common/material_icons.h"
#include "presentation/route/route_panel_kit.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace qm {

// The clock is kept by reference and used again in the destructor, so it must outlive the chip.
RouteProcedureChip::RouteProcedureChip(QString procedureId, int count, bool expanded, Clock& clock, QWidget* parent)
    : QWidget(parent), m_procedureId(std::move(procedureId)), m_count(count), m_expanded(expanded), m_clock(clock)
{
    setObjectName(QStringLiteral("procgroup_") + m_procedureId);
    setCursor(Qt::PointingHandCursor);
    setToolTip(m_expanded ? QStringLiteral("Fold %1").arg(m_procedureId) : QStringLiteral("Show the %1 points").arg(m_procedureId));
    setFixedSize(sizeHint());
}

RouteProcedureChip::~RouteProcedureChip()
{
    if (m_longPress) {
        m_clock.cancel(*m_longPress);
    }
}

QString RouteProcedureChip::text() const
{
    return m_expanded ? m_procedureId : m_procedureId + QStringLiteral(" · ") + QString::number(m_count);
}

QSize RouteProcedureChip::sizeHint() const
{
    const QFontMetrics metrics(RoutePanelKit::mono(12));
    // The fixed parts add up to 52 px. paintEvent starts the text at 26 and keeps 22 free on the
    // right, which leaves the text 4 px to spare.
    return {8 + 14 + 4 + metrics.horizontalAdvance(text()) + 4 + 16 + 6, 28};
}

void RouteProcedureChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = QColor::fromRgba(RoutePanelKit::magenta);
    QColor tint = colour;
    tint.setAlphaF(0.15);
    QColor border = colour;
    border.setAlphaF(0.6);
    painter.setPen(QPen(border, 1, m_expanded ? Qt::DashLine : Qt::SolidLine));
    painter.setBrush(tint);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    painter.setPen(colour);
    painter.setFont(MaterialIcons::font(14));
    painter.drawText(QRectF(7, 0, 16, height()), Qt::AlignCenter, MaterialIcons::glyph(QStringLiteral("route")));
    painter.setFont(RoutePanelKit::mono(12));
    painter.drawText(QRectF(26, 0, width() - 26 - 22, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    painter.setFont(MaterialIcons::font(15));
    painter.drawText(QRectF(width() - 24, 0, 18, height()), Qt::AlignCenter,
                     MaterialIcons::glyph(m_expanded ? QStringLiteral("unfold_less") : QStringLiteral("unfold_more")));
}

void RouteProcedureChip::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        Q_EMIT optionsRequested(m_procedureId);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        return;
    }
    m_pressed = true;
    m_longPressFired = false;
    // The guarded pointer turns the callback into a no-op if the chip is gone when it runs.
    QPointer<RouteProcedureChip> self(this);
    m_longPress = m_clock.schedule(500, [self] {
        if (self && self->m_pressed) {
            // The timer has run, so its id is dropped before the signal goes out; the release then
            // finds nothing to cancel.
            self->m_longPress.reset();
            self->m_longPressFired = true;
            Q_EMIT self->optionsRequested(self->m_procedureId);
        }
    });
}

void RouteProcedureChip::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        return;
    }
    m_pressed = false;
    if (m_longPress) {
        m_clock.cancel(*m_longPress);
        m_longPress.reset();
    }
    // A release inside the chip after 300 ms toggles; one after a fired long press, or with the
    // pointer dragged off, does not.
    if (!m_longPressFired && rect().contains(event->position().toPoint())) {
        Q_EMIT toggled(m_procedureId);
    }
}

} // namespace qm
