#include "presentation/logbook/pending_flights_section.h"

#include "core/log/app_logger.h"
#include "core/utils/clock.h"
#include "data/flight_detection/pending_flight_local_data_source.h"
#include "presentation/common/app_router.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/message_area.h"
#include "presentation/flight_detection/flight_detector_bloc.h"
#include "presentation/logbook/pending_flight_card.h"
#include "presentation/logbook/pending_flight_review.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace qm {
namespace {

std::optional<QString> sectionTrackOf(FlightDetectorBloc* bloc, const QString& flightId)
{
    if (!bloc) {
        return std::nullopt;
    }
    try {
        return bloc->store().getTrack(flightId);
    } catch (const std::exception& e) {
        AppLogger::debug(QStringLiteral("PendingFlightsSection"), QStringLiteral("track read failed: ") + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

} // namespace

PendingFlightsSection::PendingFlightsSection(FlightDetectorBloc& bloc, Clock& clock, QWidget* parent)
    : QWidget(parent), m_bloc(&bloc), m_clock(clock)
{
    setObjectName(QStringLiteral("key_pending_flights_section"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    auto* headerRow = new QHBoxLayout;
    auto* icon = new QLabel(MaterialIcons::glyph(QStringLiteral("flight_land")));
    icon->setFont(MaterialIcons::font(20));
    icon->setStyleSheet(QStringLiteral("color: #FBBF24;"));
    m_header = new QLabel;
    m_header->setObjectName(QStringLiteral("key_pending_flights_header"));
    m_header->setFont(AppTheme::font(AppTheme::TextStyle::titleMedium));
    m_header->setStyleSheet(QStringLiteral("color: #FCD34D;"));
    headerRow->addWidget(icon);
    headerRow->addWidget(m_header, 1);
    column->addLayout(headerRow);
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(4);
    column->addLayout(m_cards);
    connect(m_bloc, &BlocBase::stateChanged, this, &PendingFlightsSection::render);
    render();
}

QString PendingFlightsSection::headerText(int count)
{
    return QString::number(count) + QStringLiteral(" Pending Flight") + (count == 1 ? QString() : QStringLiteral("s"));
}

void PendingFlightsSection::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFB, 0xBF, 0x24, 28));
    p.drawRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 10, 10);
}

void PendingFlightsSection::render()
{
    if (!m_bloc) {
        return;
    }
    const std::vector<PendingFlight>& flights = m_bloc->state().pendingFlights;
    setVisible(!flights.empty());
    // A card swiped away is hidden here only; any list that still holds its flight brings it back.
    bool anyGone = false;
    for (int i = 0; i < m_cards->count(); ++i) {
        const auto* card = qobject_cast<PendingFlightCard*>(m_cards->itemAt(i)->widget());
        anyGone = anyGone || (card && card->isGone());
    }
    if (flights == m_shown && !anyGone) {
        return;
    }
    m_shown = flights;
    m_header->setText(headerText(static_cast<int>(flights.size())));
    while (QLayoutItem* item = m_cards->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->deleteLater();
        }
        delete item;
    }
    for (const PendingFlight& flight : flights) {
        auto* card = new PendingFlightCard(flight);
        connect(card, &PendingFlightCard::reviewRequested, this, [this](const PendingFlight& f) {
            QCoro::Task<void> task = reviewFlight(f);
            Q_UNUSED(task);
        });
        connect(card, &PendingFlightCard::trackRequested, this, [this](const PendingFlight& f) {
            QCoro::Task<void> task = viewTrack(f);
            Q_UNUSED(task);
        });
        connect(card, &PendingFlightCard::dismissed, this, &PendingFlightsSection::dismiss);
        m_cards->addWidget(card);
    }
}

void PendingFlightsSection::dismiss(const PendingFlight& flight)
{
    QPointer<FlightDetectorBloc> bloc = m_bloc;
    if (!bloc) {
        return;
    }
    // Copied first: the holder shows the dismissal at once, and the flight given here lives in
    // the state it replaces.
    const QString id = flight.id;
    const QString route = flight.routeString();
    bloc->add(DismissPendingFlight{id});
    if (MessageArea* messages = MessageArea::of(this)) {
        messages->showAction(QStringLiteral("Dismissed ") + route, QStringLiteral("Undo"), [bloc, id] {
            if (bloc) {
                bloc->add(RestorePendingFlight{id});
            }
        });
    }
}

QCoro::Task<void> PendingFlightsSection::reviewFlight(PendingFlight flight)
{
    const std::optional<QString> track = sectionTrackOf(m_bloc, flight.id);
    if (AppRouter* router = AppRouter::of(this)) {
        router->push(QStringLiteral("/logbook/edit"), PendingFlightReview{PendingFlightCard::reviewEntry(flight, track, m_clock.now()), flight.id});
    }
    co_return;
}

QCoro::Task<void> PendingFlightsSection::viewTrack(PendingFlight flight)
{
    const std::optional<QString> track = sectionTrackOf(m_bloc, flight.id);
    if (!track) {
        co_return;
    }
    if (AppRouter* router = AppRouter::of(this)) {
        router->push(QStringLiteral("/logbook/track"), PendingFlightCard::trackEntry(flight, *track, m_clock.now()));
    }
}

} // namespace qm
