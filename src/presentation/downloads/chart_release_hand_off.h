#pragma once

#include "core/utils/clock.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace qm {

// The data holder's side of the hand-off of the chart files with the map: the holder asks the
// map to let go of them (by raising chartUpdatePending) and waits for ChartProvidersReleased.
// An idle map answers inside the ask itself, so the wait is armed before asking and remembers an
// answer that came first. Without an answer the wait ends after the time-out, so an install or a
// delete-all also finishes when no map is listening. A second caller while a wait is open joins
// it (and asks again, which changes nothing while the first ask stands).
class ChartReleaseHandOff : public QObject {
    Q_OBJECT
public:
    enum class Outcome { released, timedOut, abandoned };

    ChartReleaseHandOff(Clock& clock, qint64 timeoutMs, QObject* parent = nullptr);
    ~ChartReleaseHandOff() override;

    // Runs `ask` once the wait is armed and waits for the answer.
    QCoro::Task<Outcome> wait(std::function<void()> ask);
    // The map's answer: ends the open wait. False when nothing waited for it.
    bool answer();
    // Ends the open wait without an answer (the holder closes).
    void abandon();
    bool isWaiting() const { return m_open != nullptr; }

Q_SIGNALS:
    void ended();

private:
    struct Latch {
        std::optional<Outcome> outcome;
    };
    void end(Outcome outcome);

    Clock& m_clock;
    qint64 m_timeoutMs;
    std::shared_ptr<Latch> m_open;
    std::optional<Clock::TimerId> m_timer;
};

} // namespace qm
