#pragma once

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace qm {

// Runs fn on a short-lived worker thread of the global pool and resumes the awaiting coroutine on
// its own thread with fn's value. An exception thrown by fn is rethrown to the awaiter as it was
// thrown (same type, same message). fn must own copies of its input: it must not touch objects of
// the calling thread, and its value must not refer to objects of the worker.
template <typename Fn>
auto runInWorker(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn&>>
{
    using T = std::invoke_result_t<Fn&>;
    if constexpr (std::is_void_v<T>) {
        QFuture<std::exception_ptr> future = QtConcurrent::run([fn = std::move(fn)]() mutable {
            try {
                fn();
                return std::exception_ptr();
            } catch (...) {
                return std::current_exception();
            }
        });
        const std::exception_ptr error = co_await future;
        if (error) {
            std::rethrow_exception(error);
        }
    } else {
        struct Outcome {
            std::optional<T> value;
            std::exception_ptr error;
        };
        QFuture<Outcome> future = QtConcurrent::run([fn = std::move(fn)]() mutable {
            Outcome result;
            try {
                result.value.emplace(fn());
            } catch (...) {
                result.error = std::current_exception();
            }
            return result;
        });
        Outcome outcome = co_await future;
        if (outcome.error) {
            std::rethrow_exception(outcome.error);
        }
        co_return std::move(*outcome.value);
    }
}

// Starts fn on a worker thread of the global pool and returns its future, for background work
// whose owner must be able to wait for it without a coroutine (in its destructor, say): the
// owner keeps the future, awaits it or calls waitForFinished(). fn owns copies of its input and
// handles its own exceptions (it must not throw).
template <typename Fn>
auto startInWorker(Fn fn) -> QFuture<std::invoke_result_t<Fn&>>
{
    return QtConcurrent::run([fn = std::move(fn)]() mutable noexcept { return fn(); });
}

} // namespace qm
