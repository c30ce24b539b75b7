/*
 * Tests two coroutine helpers: one that lets concurrent callers share a running task, and one that
 * puts a time limit on a task. A gate holds the work back until the test opens it, and a manual
 * clock moves only when advanced. The order of starting, advancing and opening therefore decides
 * each outcome without real waiting.
 */
#include "core/utils/single_flight.h"
#include "core/utils/with_timeout.h"

#include "support/coroutine_gate.h"
#include "support/run_task.h"

#include <gtest/gtest.h>


namespace qm {
namespace {

using test::CoroutineGate;

// The value, once the gate opens.
QCoro::Task<int> valueAfter(CoroutineGate& gate, int value, bool fail = false)
{
    auto awaiter = gate.wait();
    co_await awaiter;
    if (fail) {
        throw std::runtime_error("refused");
    }
    co_return value;
}

TEST(SingleFlightTest, WaitersShareOneRunAndItsFailure)
{
    SingleFlight<int> flight;
    CoroutineGate gate;
    int runs = 0;
    // Counts the starts: the second run() must join the task that is still waiting at the gate,
    // leaving runs at 1.
    auto start = [&] { ++runs; return valueAfter(gate, 7); };
    auto a = flight.run(start);
    auto b = flight.run(start);
    EXPECT_TRUE(flight.inFlight());
    gate.open();
    EXPECT_EQ(test::runTask(std::move(a)), 7);
    EXPECT_EQ(test::runTask(std::move(b)), 7); // every waiter gets the value, not a moved-from one
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(flight.inFlight());

    auto failing = [&] { ++runs; return valueAfter(gate, 0, true); };
    auto c = flight.run(failing);
    auto d = flight.run(failing);
    gate.open();
    EXPECT_TRUE(test::exceptionOf<std::runtime_error>(std::move(c)));
    EXPECT_TRUE(test::exceptionOf<std::runtime_error>(std::move(d)));

    // Forgotten: the next caller starts afresh while the old waiters keep the old run's value.
    auto old = flight.run([&] { return valueAfter(gate, 1); });
    flight.forget();
    auto fresh = flight.run([&] { return valueAfter(gate, 2); });
    gate.open();
    EXPECT_EQ(test::runTask(std::move(old)), 1);
    EXPECT_EQ(test::runTask(std::move(fresh)), 2);
}

TEST(WithTimeoutTest, PassesResultsAndErrorsWithinTheLimitAndThrowsPastIt)
{
    ManualClock clock;
    CoroutineGate gate;
    auto inTime = withTimeout(clock, 1'000, valueAfter(gate, 5));
    // One millisecond short of the limit, so opening the gate now still counts as in time.
    clock.advance(999);
    gate.open();
    EXPECT_EQ(test::runTask(std::move(inTime)), 5);
    EXPECT_EQ(clock.pendingTimers(), 0); // the limit's timer is cancelled

    auto refused = withTimeout(clock, 1'000, valueAfter(gate, 5, true));
    gate.open();
    EXPECT_TRUE(test::exceptionOf<std::runtime_error>(std::move(refused)));

    // Covers the Task<void> form. The gate is a parameter, not a capture, because the temporary
    // lambda is gone before the coroutine resumes, while parameters live in its frame.
    auto late = withTimeout(clock, 1'000, [](CoroutineGate& g) -> QCoro::Task<void> { co_await valueAfter(g, 0); }(gate));
    // Reaching the limit exactly already times out; the gate is still closed here.
    clock.advance(1'000);
    const auto timeout = test::exceptionOf<TimeoutException>(std::move(late));
    ASSERT_TRUE(timeout);
    EXPECT_EQ(timeout->limitMs(), 1'000);
    gate.open(); // the late completion is dropped
}

} // namespace
} // namespace qm
