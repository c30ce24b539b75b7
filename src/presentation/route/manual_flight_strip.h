#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <optional>

class QPushButton;

namespace qm {

class FlightDetectorBloc;

// The route panel's manual recording button: with manual flight detection on, "Start Flight" on
// the ground and "End Flight · started 14:05" while a flight is recorded; with it off it takes no
// space. It follows the session's flight detection holder and repaints only when what it shows
// changes.
class ManualFlightStrip : public QWidget {
    Q_OBJECT
public:
    explicit ManualFlightStrip(FlightDetectorBloc* detector, QWidget* parent = nullptr);

    QPushButton* button() const { return m_button; }
    int rebuildCount() const { return m_rebuilds; }

private:
    void follow();

    QPointer<FlightDetectorBloc> m_detector;
    QPushButton* m_button = nullptr;
    bool m_shownManual = false;
    bool m_shownInFlight = false;
    std::optional<QDateTime> m_shownStart;
    bool m_first = true;
    int m_rebuilds = 0;
};

} // namespace qm
