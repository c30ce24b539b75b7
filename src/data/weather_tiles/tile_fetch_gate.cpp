/*
 * Hands out up to m_limit slots and queues later callers as suspended coroutines, which release or
 * the destructor resumes; granted tells a woken caller whether it got a slot.
 */
#include "data/weather_tiles/tile_fetch_gate.h"

#include <stdexcept>

namespace qm {

TileFetchGate::~TileFetchGate()
{
    std::deque<std::shared_ptr<Waiter>> waiters;
    // Emptied before any resume, because a resumed caller runs inside this loop.
    waiters.swap(m_waiters);
    for (const auto& waiter : waiters) {
        waiter->woken = true;
        if (waiter->handle) {
            waiter->handle.resume();
        }
    }
}

QCoro::Task<void> TileFetchGate::acquire()
{
    if (m_active < m_limit) {
        ++m_active;
        co_return;
    }
    auto waiter = std::make_shared<Waiter>();
    m_waiters.push_back(waiter);
    WaitAwaiter awaiter{waiter}; // named: GCC 12 mishandles awaiter temporaries
    co_await awaiter;
    if (!waiter->granted) {
        throw std::runtime_error("tile request gate closed");
    }
}

void TileFetchGate::release()
{
    if (m_waiters.empty()) {
        if (m_active > 0) {
            --m_active;
        }
        return;
    }
    // The slot passes to the first waiter: the active count stays the same.
    const std::shared_ptr<Waiter> next = m_waiters.front();
    m_waiters.pop_front();
    // Set before the resume, which runs the waiter's check of granted at once.
    next->granted = true;
    next->woken = true;
    if (next->handle) {
        next->handle.resume();
    }
}

} // namespace qm
