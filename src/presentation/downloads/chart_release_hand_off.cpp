#include "presentation/downloads/chart_release_hand_off.h"

#include <qcoro/qcorosignal.h>

namespace qm {

ChartReleaseHandOff::ChartReleaseHandOff(Clock& clock, qint64 timeoutMs, QObject* parent)
    : QObject(parent), m_clock(clock), m_timeoutMs(timeoutMs)
{
}

ChartReleaseHandOff::~ChartReleaseHandOff() { abandon(); }

QCoro::Task<ChartReleaseHandOff::Outcome> ChartReleaseHandOff::wait(std::function<void()> ask)
{
    std::shared_ptr<Latch> latch = m_open;
    if (!latch) {
        latch = std::make_shared<Latch>();
        m_open = latch;
        m_timer = m_clock.schedule(m_timeoutMs, [this] {
            m_timer.reset();
            end(Outcome::timedOut);
        });
    }
    // Armed first: an answer given inside the ask ends the latch, which is read below. Asked
    // again when joining, in case the earlier ask was withdrawn meanwhile (a cancelled install).
    if (ask) {
        ask();
    }
    while (!latch->outcome) {
        co_await qCoro(this, &ChartReleaseHandOff::ended);
    }
    co_return *latch->outcome;
}

bool ChartReleaseHandOff::answer()
{
    if (!m_open) {
        return false;
    }
    end(Outcome::released);
    return true;
}

void ChartReleaseHandOff::abandon()
{
    if (m_open) {
        end(Outcome::abandoned);
    }
}

void ChartReleaseHandOff::end(Outcome outcome)
{
    if (m_timer) {
        m_clock.cancel(*m_timer);
        m_timer.reset();
    }
    std::shared_ptr<Latch> latch = std::move(m_open);
    m_open.reset();
    if (latch) {
        latch->outcome = outcome;
        Q_EMIT ended();
    }
}

} // namespace qm
