#pragma once

#include "domain/flight_detection/pending_flight.h"
#include "domain/logbook/logbook_entry.h"

#include <QWidget>

class QToolButton;

namespace qm {

// One pending flight: an amber bar, the route over "date — time", a map icon and a chevron.
// A click opens the review, the map icon the track; dragging the card towards the start edge
// (mouse or touch) past a third of its width dismisses it, over a red strip with a close icon.
class PendingFlightCard : public QWidget {
    Q_OBJECT
public:
    explicit PendingFlightCard(PendingFlight flight, QWidget* parent = nullptr);

    const PendingFlight& flight() const { return m_flight; }
    QSize sizeHint() const override;
    // How far the card has been dragged (negative: towards the start edge).
    double dragOffset() const { return m_offset; }
    // Swiped away, waiting for the holder's list.
    bool isGone() const { return m_gone; }

    // The entry the editor is prefilled with (empty id: a new entry) and the one the track
    // screen shows.
    static LogbookEntry reviewEntry(const PendingFlight& flight, const std::optional<QString>& track, const QDateTime& now);
    static LogbookEntry trackEntry(const PendingFlight& flight, const QString& track, const QDateTime& now);

Q_SIGNALS:
    void reviewRequested(const qm::PendingFlight& flight);
    void trackRequested(const qm::PendingFlight& flight);
    void dismissed(const qm::PendingFlight& flight);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setOffset(double offset);

    PendingFlight m_flight;
    QToolButton* m_track;
    std::optional<double> m_pressX;
    double m_offset = 0.0;
    bool m_dragging = false;
    bool m_gone = false;
};

} // namespace qm
