/*
 * Runs a repeating timer and hands the callback the milliseconds since start(), which restarts the
 * count; without a callback, ticks do nothing.
 */
#include "presentation/flight_replay/frame_ticker.h"

namespace qm {

PreciseFrameTicker::PreciseFrameTicker(QObject* parent) : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_tick) {
            m_tick(m_sinceStart.elapsed());
        }
    });
}

void PreciseFrameTicker::start()
{
    m_sinceStart.start();
    m_timer.start();
}

} // namespace qm
