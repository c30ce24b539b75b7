#pragma once

#include "domain/flight_detection/pending_flight.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <vector>

class QLabel;
class QVBoxLayout;

namespace qm {

class Clock;
class FlightDetectorBloc;

// The logbook's pending flights above its tabs, on an amber tint: "2 Pending Flights" and one
// card per flight, newest first, from the session's FlightDetectorBloc. A card opens the entry
// editor prefilled from the flight ("/logbook/edit"; the editor accepts the flight once it has
// saved), its map icon the track ("/logbook/track"); a card swiped away is dismissed, with
// "Undo" in the snack bar. Hidden while there is no pending flight.
class PendingFlightsSection : public QWidget {
    Q_OBJECT
public:
    PendingFlightsSection(FlightDetectorBloc& bloc, Clock& clock, QWidget* parent = nullptr);

    static QString headerText(int count);

    QCoro::Task<void> reviewFlight(PendingFlight flight);
    QCoro::Task<void> viewTrack(PendingFlight flight);
    void dismiss(const PendingFlight& flight);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void render();

    QPointer<FlightDetectorBloc> m_bloc;
    Clock& m_clock;
    QLabel* m_header;
    QVBoxLayout* m_cards;
    std::vector<PendingFlight> m_shown;
};

} // namespace qm
