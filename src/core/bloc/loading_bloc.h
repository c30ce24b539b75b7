#pragma once

#include "core/bloc/bloc.h"

#include <exception>
#include <functional>
#include <optional>

namespace qm {

// What a fetch came to: its value, or the error it threw.
template <typename T>
struct Fetched {
    std::optional<T> value;
    std::exception_ptr failure;
};

// A holder that loads from a service, may refresh on a timer, and closes: the timer, the guard
// against an answer that comes after the holder closed, and the closing, written once.
//
//   auto got = co_await fetch(m_service->getThings());
//   if (!got) co_return;            // closed (or gone) meanwhile: touch nothing
//   if (got->failure) ... else use *got->value
template <typename Event, typename State>
class LoadingBloc : public Bloc<Event, State> {
public:
    // Cancels the refresh, then closes the holder.
    void close() override
    {
        stopRefresh();
        Bloc<Event, State>::close();
    }
    bool isRefreshRunning() const { return m_refreshTimer.has_value(); }

protected:
    using Bloc<Event, State>::Bloc;

    // Starts the refresh afresh: `tick` runs every `intervalMs` until stopRefresh() or close().
    void startRefresh(qint64 intervalMs, std::function<void()> tick)
    {
        stopRefresh();
        m_refreshTimer = this->every(intervalMs, std::move(tick));
    }
    void stopRefresh()
    {
        if (m_refreshTimer) {
            this->cancelTimer(*m_refreshTimer);
            m_refreshTimer.reset();
        }
    }

    // Awaits the fetch and keeps what it threw. None when the holder closed or went meanwhile:
    // the answer is stale and the caller returns without touching the holder.
    template <typename T>
    QCoro::Task<std::optional<Fetched<T>>> fetch(QCoro::Task<T> fetching)
    {
        auto self = this->guard();
        Fetched<T> got;
        try {
            got.value = co_await std::move(fetching);
        } catch (...) {
            got.failure = std::current_exception();
        }
        if (!self || this->isClosed()) {
            co_return std::nullopt;
        }
        co_return got;
    }

private:
    std::optional<Clock::TimerId> m_refreshTimer;
};

} // namespace qm
