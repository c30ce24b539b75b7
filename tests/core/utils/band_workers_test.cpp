#include "core/utils/band_workers.h"

#include <gtest/gtest.h>

#ifdef __linux__
#include <sched.h>
#endif

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

namespace qm {
namespace {

TEST(BandWorkersTest, EveryBandRunsOnceAndRowsSplitWithoutGapsOrOverlap)
{
    for (const int threads : {1, 2, 5}) {
        BandWorkers workers(threads);
        // No band, fewer bands than threads, as many, and more (each thread then takes several).
        for (const int count : {0, 1, 2, 3, 5, 17, 40, 64}) {
            for (int frame = 0; frame < 20; ++frame) {
                std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
                std::set<std::thread::id> seen;
                std::mutex guard;
                workers.run(count, [&](int band) {
                    runs[static_cast<std::size_t>(band)]++;
                    const std::lock_guard lock(guard);
                    seen.insert(std::this_thread::get_id());
                });
                for (int band = 0; band < count; ++band) {
                    EXPECT_EQ(runs[static_cast<std::size_t>(band)].load(), 1) << threads << " threads, band " << band << " of " << count;
                }
                EXPECT_LE(static_cast<int>(seen.size()), threads);
                if (threads == 1 && count > 0) {
                    EXPECT_TRUE(seen.count(std::this_thread::get_id())) << "without workers the caller takes every band";
                }
            }
        }
    }
    for (const auto& [count, top, bottom] : std::vector<std::tuple<int, int, int>>{{4, 0, 1080}, {3, 5, 12}, {4, 10, 12}, {1, -3, 40}}) {
        int next = top;
        for (int band = 0; band < count; ++band) {
            const auto [first, end] = BandWorkers::rowsOf(band, count, top, bottom);
            EXPECT_EQ(first, next);
            EXPECT_LE(first, end);
            next = end;
        }
        EXPECT_EQ(next, bottom);
    }
    EXPECT_EQ(BandWorkers(4).bandsFor(10), 1) << "a few rows stay in one band";
    EXPECT_GE(BandWorkers(4).bandsFor(1080), 4);
    EXPECT_EQ(BandWorkers(1).bandsFor(1080), 1) << "one band without workers";
    if (std::thread::hardware_concurrency() <= 2) {
        EXPECT_EQ(BandWorkers::defaultThreads(), 1) << "no workers beside the UI thread on two cores";
    }
}

#ifdef __linux__
TEST(BandWorkersTest, ThreadsFollowTheCoresTheProcessMayRunOn)
{
    // A process held to a few cores (a small machine's share, or `taskset`) takes workers for
    // those, not for every core of the machine.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    std::vector<int> cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            cores.push_back(cpu);
        }
    }
    if (cores.size() < 4) {
        GTEST_SKIP() << "needs four cores to hold the test to fewer";
    }
    for (const auto& [held, threads] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{4, 3}}) {
        cpu_set_t few;
        CPU_ZERO(&few);
        for (int i = 0; i < held; ++i) {
            CPU_SET(cores[static_cast<std::size_t>(i)], &few);
        }
        ASSERT_EQ(sched_setaffinity(0, sizeof(few), &few), 0);
        const int got = BandWorkers::defaultThreads();
        ASSERT_EQ(sched_setaffinity(0, sizeof(allowed), &allowed), 0);
        EXPECT_EQ(got, threads) << "held to " << held << " cores";
    }
}
#endif

TEST(BandWorkersTest, BandsMayRunBandsOfTheirOwn)
{
    // Every thread busy with an outer band, the caller's among them: the inner bands still finish,
    // drawn by the thread that asked for them, and the workers serve the next frame as before.
    for (const int threads : {2, 4}) {
        BandWorkers workers(threads);
        for (int frame = 0; frame < 3; ++frame) {
            std::atomic<int> inner{0};
            workers.run(2 * threads, [&](int) { workers.run(3, [&](int) { inner.fetch_add(1); }); });
            EXPECT_EQ(inner.load(), 6 * threads);
        }
    }
}

} // namespace
} // namespace qm
