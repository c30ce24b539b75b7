#pragma once

#include <QDateTime>

#include <coroutine>
#include <cstdint>
#include <functional>

namespace qm {

// The source of "now" and of delays. Every time rule takes a Clock so that tests can move time
// with a ManualClock instead of sleeping.
class Clock {
public:
    using TimerId = std::uint64_t;

    virtual ~Clock() = default;

    // Milliseconds since the epoch, UTC.
    virtual qint64 nowMs() const = 0;
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::UTC); }

    // Runs callback once after delayMs of this clock's time. Returns an id for cancel().
    virtual TimerId schedule(qint64 delayMs, std::function<void()> callback) = 0;
    // Cancelling an id that has fired or is unknown does nothing.
    virtual void cancel(TimerId id) = 0;
    // Callbacks scheduled and not yet run or cancelled.
    virtual int pendingTimers() const = 0;

    // co_await clock.sleep(ms) resumes the coroutine after ms of this clock's time.
    auto sleep(qint64 delayMs)
    {
        struct Awaiter {
            Clock* clock;
            qint64 delayMs;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> handle) { clock->schedule(delayMs, [handle] { handle.resume(); }); }
            void await_resume() const noexcept {}
        };
        return Awaiter{this, delayMs};
    }

    // The process-wide wall clock.
    static Clock& system();
};

// Wall time and Qt timers on the calling thread's event loop.
class SystemClock : public Clock {
public:
    SystemClock();
    ~SystemClock() override;
    qint64 nowMs() const override;
    TimerId schedule(qint64 delayMs, std::function<void()> callback) override;
    void cancel(TimerId id) override;
    int pendingTimers() const override;

private:
    struct Impl;
    Impl* m_impl;
};

// Time that moves only when told to; due callbacks run inside advance(), in time order.
class ManualClock : public Clock {
public:
    explicit ManualClock(qint64 startMs = 1'700'000'000'000);
    ~ManualClock() override;

    qint64 nowMs() const override { return m_nowMs; }
    TimerId schedule(qint64 delayMs, std::function<void()> callback) override;
    void cancel(TimerId id) override;

    void setNowMs(qint64 nowMs) { m_nowMs = nowMs; }
    // Moves time forward by ms, firing every callback that falls due on the way.
    void advance(qint64 ms);
    int pendingTimers() const override;

private:
    struct Impl;
    qint64 m_nowMs;
    Impl* m_impl;
};

} // namespace qm
