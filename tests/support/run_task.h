#pragma once

#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

namespace qm::test {

namespace detail {

// QCoro's waitFor() never returns when the task throws; these catch the exception so that
// runTask can rethrow it to the test.
template <typename T>
QCoro::Task<std::optional<T>> catching(QCoro::Task<T> task, std::exception_ptr* error)
{
    try {
        co_return co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    co_return std::nullopt;
}

inline QCoro::Task<bool> catchingVoid(QCoro::Task<void> task, std::exception_ptr* error)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    co_return true;
}

} // namespace detail

// Runs a coroutine to completion on the test's event loop and returns its value; an exception
// the coroutine throws is rethrown here.
template <typename T>
T runTask(QCoro::Task<T>&& task)
{
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(detail::catchingVoid(std::move(task), &error));
        if (error) {
            std::rethrow_exception(error);
        }
    } else {
        std::optional<T> result = QCoro::waitFor(detail::catching(std::move(task), &error));
        if (error) {
            std::rethrow_exception(error);
        }
        return std::move(*result);
    }
}

// Runs a coroutine to completion and answers the exception of type E it threw, or none.
template <typename E, typename T>
std::optional<E> exceptionOf(QCoro::Task<T>&& task)
{
    auto guarded = [](QCoro::Task<T> inner) -> QCoro::Task<std::optional<E>> {
        try {
            co_await std::move(inner);
        } catch (const E& error) {
            co_return error;
        }
        co_return std::nullopt;
    };
    return QCoro::waitFor(guarded(std::move(task)));
}

// Awaits a task started elsewhere and records how it ended: "answered", or the message() of the
// E it threw. For requests left waiting while the test turns the loop itself.
template <typename E, typename T>
QCoro::Task<> recordOutcome(QCoro::Task<T> task, QString* outcome)
{
    try {
        co_await std::move(task);
        *outcome = QStringLiteral("answered");
    } catch (const E& error) {
        *outcome = error.message();
    }
}

// Processes events until the condition holds or timeoutMs passes; returns the condition. The
// default is generous because a loaded machine can be many times slower; a wait that succeeds
// returns at once.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 30'000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace qm::test
