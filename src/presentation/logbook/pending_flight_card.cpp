#include "presentation/logbook/pending_flight_card.h"

#include "presentation/common/app_theme.h"
#include "presentation/common/material_icons.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <cmath>

namespace qm {
namespace {

constexpr int kPendingCardHeight = 64;
constexpr int kPendingCardClickSlop = 6;
constexpr QRgb kPendingAmber = 0xFFFBBF24;
constexpr QRgb kPendingDismissRed = 0xFFDC2626;

} // namespace

PendingFlightCard::PendingFlightCard(PendingFlight flight, QWidget* parent) : QWidget(parent), m_flight(std::move(flight))
{
    setObjectName(QStringLiteral("pending_flight_") + m_flight.id);
    setAttribute(Qt::WA_AcceptTouchEvents, false); // touch arrives as mouse events
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(kPendingCardHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(QStringLiteral("Review and log this flight; drag left to dismiss"));
    m_track = new QToolButton(this);
    m_track->setObjectName(QStringLiteral("pending_flight_track_") + m_flight.id);
    m_track->setIcon(MaterialIcons::icon(QStringLiteral("map"), QColor::fromRgba(AppTheme::accent)));
    m_track->setIconSize(QSize(22, 22));
    m_track->setAutoRaise(true);
    m_track->setToolTip(QStringLiteral("View track"));
    connect(m_track, &QToolButton::clicked, this, [this] { Q_EMIT trackRequested(m_flight); });
}

QSize PendingFlightCard::sizeHint() const { return {480, kPendingCardHeight}; }

LogbookEntry PendingFlightCard::reviewEntry(const PendingFlight& f, const std::optional<QString>& track, const QDateTime& now)
{
    LogbookEntry e;
    e.date = f.departureTime.date();
    e.aircraftId = f.aircraftId;
    e.departure = f.departureAirportId.value_or(QString());
    e.destination = f.destinationAirportId.value_or(QString());
    e.totalTime = f.totalTimeDecimal();
    e.landingsDay = 1;
    e.landingsFullStop = 1;
    e.flightRules = LogbookEntry::FlightRules::vfr;
    e.trackJson = track;
    e.createdAt = now;
    e.updatedAt = now;
    return e;
}

LogbookEntry PendingFlightCard::trackEntry(const PendingFlight& f, const QString& track, const QDateTime& now)
{
    LogbookEntry e;
    e.date = f.departureTime.date();
    e.departure = f.departureAirportId.value_or(QString());
    e.destination = f.destinationAirportId.value_or(QString());
    e.totalTime = f.totalTimeDecimal();
    e.trackJson = track;
    e.createdAt = now;
    e.updatedAt = now;
    return e;
}

void PendingFlightCard::resizeEvent(QResizeEvent*) { setOffset(m_offset); }

void PendingFlightCard::setOffset(double offset)
{
    m_offset = std::min(0.0, offset);
    const int x = width() - 36 - 34 + static_cast<int>(m_offset);
    m_track->setGeometry(x, (height() - 34) / 2, 34, 34);
    update();
}

void PendingFlightCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF full = QRectF(rect()).adjusted(0.5, 2.5, -0.5, -2.5);
    if (m_offset < 0) {
        // What lies under the card while it is dragged away.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(kPendingDismissRed));
        p.drawRoundedRect(full, 8, 8);
        p.setPen(Qt::white);
        p.setFont(MaterialIcons::font(22));
        p.drawText(full.adjusted(0, 0, -16, 0), Qt::AlignRight | Qt::AlignVCenter, MaterialIcons::glyph(QStringLiteral("close")));
    }
    const QRectF card = full.translated(m_offset, 0);
    p.setPen(QPen(QColor(0xFB, 0xBF, 0x24, 70), 1));
    p.setBrush(QColor::fromRgb(AppTheme::surface));
    p.drawRoundedRect(card, 8, 8);
    // The amber bar.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kPendingAmber));
    p.drawRoundedRect(QRectF(card.left() + 8, card.top() + 10, 4, card.height() - 20), 2, 2);
    const QRectF text(card.left() + 24, card.top() + 8, card.width() - 24 - 90, card.height() - 16);
    p.setPen(QColor::fromRgb(AppTheme::title));
    p.setFont(AppTheme::font(AppTheme::TextStyle::titleMedium));
    p.drawText(QRectF(text.left(), text.top(), text.width(), text.height() / 2), Qt::AlignLeft | Qt::AlignVCenter, m_flight.routeString());
    p.setPen(QColor::fromRgb(AppTheme::bodyWeak));
    p.setFont(AppTheme::font(AppTheme::TextStyle::bodyMedium));
    p.drawText(QRectF(text.left(), text.center().y(), text.width(), text.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
               m_flight.dateFormatted() + QStringLiteral(" — ") + m_flight.flightTimeFormatted());
    p.setPen(QColor::fromRgb(AppTheme::muted));
    p.setFont(MaterialIcons::font(22));
    p.drawText(QRectF(card.right() - 36, card.top(), 28, card.height()), Qt::AlignCenter, MaterialIcons::glyph(QStringLiteral("chevron_right")));
}

void PendingFlightCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !m_gone) {
        m_pressX = event->position().x();
        m_dragging = false;
    }
}

void PendingFlightCard::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressX || m_gone) {
        return;
    }
    const double dx = event->position().x() - *m_pressX;
    if (std::fabs(dx) > kPendingCardClickSlop) {
        m_dragging = true;
    }
    if (m_dragging) {
        setOffset(dx);
    }
}

void PendingFlightCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressX || m_gone) {
        return;
    }
    m_pressX.reset();
    if (!m_dragging) {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            Q_EMIT reviewRequested(m_flight);
        }
        return;
    }
    m_dragging = false;
    if (m_offset < -width() / 3.0) {
        m_gone = true;
        hide();
        Q_EMIT dismissed(m_flight);
        return;
    }
    setOffset(0.0);
}

} // namespace qm
