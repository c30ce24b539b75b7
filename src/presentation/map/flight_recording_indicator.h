#pragma once

#include "core/utils/clock.h"

#include <QDateTime>
#include <QWidget>

#include <optional>

namespace qm {

// The chip that shows automatic flight recording at work: a red dot and the flight time counting
// up every second ("7:05", then "1h05m" from the first hour).
class FlightRecordingIndicator : public QWidget {
    Q_OBJECT
public:
    FlightRecordingIndicator(Clock& clock, QWidget* parent = nullptr);
    ~FlightRecordingIndicator() override;

    // Shown while a flight is being recorded; the clock ticks only then.
    void setFlight(bool recording, std::optional<QDateTime> departure);
    static QString elapsedText(qint64 elapsedMs);
    QString text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void tick();
    void stopTicking();

    Clock& m_clock;
    std::optional<QDateTime> m_departure;
    std::optional<Clock::TimerId> m_timer;
};

} // namespace qm
