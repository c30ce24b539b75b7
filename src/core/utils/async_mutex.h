#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <deque>
#include <utility>

namespace qm {

// Keeps coroutines of one thread apart across their waits: `auto lock = co_await mutex.lock();`
// holds it until `lock` goes out of scope. Waiters get it in the order they asked; each is
// resumed from the event loop, never from inside the releasing coroutine.
class AsyncMutex {
public:
    class Lock {
    public:
        Lock() = default;
        explicit Lock(AsyncMutex* mutex) : m_mutex(mutex) {}
        Lock(Lock&& other) noexcept : m_mutex(std::exchange(other.m_mutex, nullptr)) {}
        Lock& operator=(Lock&& other) noexcept
        {
            release();
            m_mutex = std::exchange(other.m_mutex, nullptr);
            return *this;
        }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        ~Lock() { release(); }

        void release()
        {
            if (m_mutex) {
                std::exchange(m_mutex, nullptr)->unlock();
            }
        }

    private:
        AsyncMutex* m_mutex = nullptr;
    };

    AsyncMutex() = default;
    AsyncMutex(const AsyncMutex&) = delete;
    AsyncMutex& operator=(const AsyncMutex&) = delete;

    bool isLocked() const { return m_locked; }

    auto lock()
    {
        struct Awaiter {
            AsyncMutex* mutex;
            bool await_ready() noexcept
            {
                if (!mutex->m_locked) {
                    mutex->m_locked = true;
                    return true;
                }
                return false;
            }
            void await_suspend(std::coroutine_handle<> handle) { mutex->m_waiters.push_back(handle); }
            Lock await_resume() noexcept { return Lock(mutex); }
        };
        return Awaiter{this};
    }

private:
    void unlock()
    {
        if (m_waiters.empty()) {
            m_locked = false;
            return;
        }
        // Ownership passes straight to the next waiter; it stays locked meanwhile.
        const std::coroutine_handle<> next = m_waiters.front();
        m_waiters.pop_front();
        QMetaObject::invokeMethod(QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
    }

    bool m_locked = false;
    std::deque<std::coroutine_handle<>> m_waiters;
};

} // namespace qm
