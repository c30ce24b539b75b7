#include "core/bloc/loading_bloc.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace qm {
namespace {

struct LoadAfter {
    qint64 delayMs;
    bool fail = false;
};
struct StartRefresh {};
using LoaderEvent = std::variant<LoadAfter, StartRefresh>;

struct LoaderState {
    int loaded = 0;
    int failures = 0;
    int ticks = 0;
    bool operator==(const LoaderState&) const = default;
};

QCoro::Task<int> answerAfter(Clock& clock, qint64 delayMs, bool fail)
{
    co_await clock.sleep(delayMs);
    if (fail) {
        throw std::runtime_error("the service is down");
    }
    co_return 7;
}

// A holder whose load waits on the clock and whose refresh counts its ticks.
class LoaderBloc : public LoadingBloc<LoaderEvent, LoaderState> {
public:
    explicit LoaderBloc(Clock& clock) : LoadingBloc(LoaderState{}, clock)
    {
        on<LoadAfter>([this](LoadAfter e) { return onLoad(e); });
        on<StartRefresh>([this](StartRefresh) {
            startRefresh(1000, [this] {
                LoaderState next = state();
                ++next.ticks;
                emit(next);
            });
        });
    }

private:
    QCoro::Task<> onLoad(LoadAfter e)
    {
        auto fetching = fetch(answerAfter(clock(), e.delayMs, e.fail));
        auto got = co_await std::move(fetching);
        if (!got) {
            co_return;
        }
        LoaderState next = state();
        if (got->failure) {
            ++next.failures;
        } else {
            next.loaded = *got->value;
        }
        emit(next);
    }
};

TEST(LoadingBlocTest, AnAnswerOrItsErrorReachesAnOpenHolder)
{
    ManualClock clock;
    LoaderBloc bloc(clock);
    bloc.add(LoadAfter{100});
    bloc.add(LoadAfter{200, true});
    clock.advance(200);
    EXPECT_EQ(bloc.state().loaded, 7);
    EXPECT_EQ(bloc.state().failures, 1);
}

// An answer after the close, or after the holder is gone, is dropped without touching it; the
// refresh stops with the close and a restart replaces the running timer.
TEST(LoadingBlocTest, LateAnswersAreDroppedAndTheRefreshEndsWithTheClose)
{
    ManualClock clock;
    LoaderBloc bloc(clock);
    bloc.add(StartRefresh{});
    bloc.add(StartRefresh{});
    clock.advance(1000);
    EXPECT_EQ(bloc.state().ticks, 1);
    EXPECT_TRUE(bloc.isRefreshRunning());
    bloc.add(LoadAfter{500});
    bloc.close();
    EXPECT_FALSE(bloc.isRefreshRunning());
    clock.advance(5000);
    EXPECT_EQ(bloc.state(), (LoaderState{0, 0, 1}));

    auto gone = std::make_unique<LoaderBloc>(clock);
    gone->add(LoadAfter{100, true});
    gone.reset();
    clock.advance(100); // resumes, finds the holder gone and stops
}

} // namespace
} // namespace qm
