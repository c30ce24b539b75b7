#pragma once

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <deque>
#include <memory>

namespace qm {

// Lets at most `limit` tile requests run at once; the rest wait their turn, first come first
// served. A slot freed while loads wait passes straight to the first of them. UI thread only.
class TileFetchGate {
public:
    static constexpr int kDefaultLimit = 6;

    explicit TileFetchGate(int limit = kDefaultLimit) : m_limit(limit) {}
    // Waiters still queued are woken with an error, so no coroutine is left suspended.
    ~TileFetchGate();
    TileFetchGate(const TileFetchGate&) = delete;
    TileFetchGate& operator=(const TileFetchGate&) = delete;

    // Completes at once while fewer than `limit` hold the gate, else when a release hands this
    // caller the slot. Every completed acquire is matched by exactly one release.
    QCoro::Task<void> acquire();
    void release();

    int limit() const { return m_limit; }
    int active() const { return m_active; }
    int waiting() const { return static_cast<int>(m_waiters.size()); }

private:
    struct Waiter {
        std::coroutine_handle<> handle;
        bool granted = false;
        bool woken = false;
    };
    struct WaitAwaiter {
        std::shared_ptr<Waiter> waiter;
        bool await_ready() const noexcept { return waiter->woken; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { waiter->handle = handle; }
        void await_resume() const noexcept {}
    };

    int m_limit;
    int m_active = 0;
    std::deque<std::shared_ptr<Waiter>> m_waiters;
};

} // namespace qm
