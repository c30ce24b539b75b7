#include "core/bloc/bloc.h"

#include "core/error/uncaught_errors.h"
#include "support/log_capture.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QPointer>

namespace qm {
namespace {

struct Increment {
    int by = 1;
};
struct LoadSlowly {
    qint64 delayMs;
    int value;
};
struct StartTicking {};
using CounterEvent = std::variant<Increment, LoadSlowly, StartTicking>;

struct CounterState {
    int count = 0;
    bool loading = false;
    bool operator==(const CounterState&) const = default;
};

// A small holder that uses every feature: a plain handler, a coroutine handler that waits on the
// clock, and a repeating timer.
class CounterBloc : public Bloc<CounterEvent, CounterState> {
public:
    explicit CounterBloc(Clock& clock) : Bloc(CounterState{}, clock)
    {
        on<Increment>([this](Increment e) { emit({state().count + e.by, state().loading}); });
        on<LoadSlowly>([this](LoadSlowly e) { return onLoadSlowly(e); });
        on<StartTicking>([this](StartTicking) { every(1000, [this] { add(Increment{10}); }); });
    }

private:
    QCoro::Task<> onLoadSlowly(LoadSlowly e)
    {
        auto self = guard();
        emit({state().count, true});
        co_await clock().sleep(e.delayMs);
        if (!self || isClosed()) {
            co_return;
        }
        emit({e.value, false});
    }
};

TEST(BlocTest, PlainAndCoroutineHandlersPublishStates)
{
    ManualClock clock;
    CounterBloc bloc(clock);
    int changes = 0;
    QObject::connect(&bloc, &BlocBase::stateChanged, [&] { ++changes; });

    bloc.add(Increment{2});
    EXPECT_EQ(bloc.state().count, 2);
    bloc.add(LoadSlowly{500, 42});
    EXPECT_TRUE(bloc.state().loading);
    clock.advance(499);
    EXPECT_TRUE(bloc.state().loading);
    clock.advance(1);
    EXPECT_EQ(bloc.state(), (CounterState{42, false}));
    EXPECT_EQ(changes, 3);
}

TEST(BlocTest, EqualStateIsNotPublishedTwice)
{
    ManualClock clock;
    CounterBloc bloc(clock);
    int changes = 0;
    QObject::connect(&bloc, &BlocBase::stateChanged, [&] { ++changes; });
    bloc.add(Increment{0}); // first emit always publishes
    bloc.add(Increment{0});
    EXPECT_EQ(changes, 1);
}

TEST(BlocTest, CloseCancelsTimersAndIgnoresLateResults)
{
    ManualClock clock;
    CounterBloc bloc(clock);
    bloc.add(StartTicking{});
    clock.advance(3000);
    EXPECT_EQ(bloc.state().count, 30);

    bloc.add(LoadSlowly{100, 7});
    bloc.close();
    clock.advance(5000);
    EXPECT_EQ(bloc.state().count, 30);
    EXPECT_EQ(clock.pendingTimers(), 0);
    bloc.add(Increment{1});
    EXPECT_EQ(bloc.state().count, 30);
}

TEST(BlocTest, HolderDestroyedWhileCoroutineWaitsIsSafe)
{
    ManualClock clock;
    auto* bloc = new CounterBloc(clock);
    bloc->add(LoadSlowly{100, 7});
    delete bloc;
    clock.advance(200); // the coroutine resumes, sees the holder gone and stops
    SUCCEED();
}

TEST(ClockTest, SystemClockSleepResumes)
{
    auto task = []() -> QCoro::Task<qint64> {
        const qint64 start = Clock::system().nowMs();
        co_await Clock::system().sleep(20);
        co_return Clock::system().nowMs() - start;
    };
    EXPECT_GE(test::runTask(task()), 19);
}

TEST(ClockTest, ManualClockFiresInTimeOrderAndCancels)
{
    ManualClock clock(0);
    std::vector<int> fired;
    clock.schedule(300, [&] { fired.push_back(300); });
    const auto id = clock.schedule(200, [&] { fired.push_back(200); });
    clock.schedule(100, [&] { fired.push_back(100); });
    clock.cancel(id);
    clock.advance(1000);
    EXPECT_EQ(fired, (std::vector<int>{100, 300}));
    EXPECT_EQ(clock.nowMs(), 1000);
}


struct FailLater {};
using FailingEvent = std::variant<FailLater>;

// A holder whose coroutine handler throws after it has waited, when nobody awaits it any more.
class FailingBloc : public Bloc<FailingEvent, int> {
public:
    explicit FailingBloc(Clock& clock) : Bloc(0, clock)
    {
        on<FailLater>([this](FailLater) { return onFailLater(); });
    }

private:
    QCoro::Task<> onFailLater()
    {
        co_await clock().sleep(10);
        throw std::runtime_error("handler broke");
    }
};

TEST(BlocTest, ExceptionOfADetachedCoroutineHandlerReachesTheUncaughtErrorHandler)
{
    ManualClock clock;
    FailingBloc bloc(clock);
    QStringList seen;
    const auto previous = UncaughtErrors::setHandler([&](std::exception_ptr error, const QString& where) {
        seen.append(where + QStringLiteral(" | ") + UncaughtErrors::describe(error));
    });
    bloc.add(FailLater{});
    EXPECT_TRUE(seen.isEmpty());
    clock.advance(10);
    UncaughtErrors::setHandler(previous);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.first(), QStringLiteral("state holder handler of qm::(anonymous namespace)::FailLater | std::runtime_error: handler broke"));
}

TEST(BlocTest, WithoutAHandlerAnUncaughtErrorIsLogged)
{
    test::LogCapture log;
    ManualClock clock;
    FailingBloc bloc(clock);
    bloc.add(FailLater{});
    clock.advance(10);
    EXPECT_TRUE(log.contains(QStringLiteral("UncaughtErrors: state holder handler of")));
    EXPECT_TRUE(log.contains(QStringLiteral("std::runtime_error: handler broke")));
}

} // namespace
} // namespace qm
