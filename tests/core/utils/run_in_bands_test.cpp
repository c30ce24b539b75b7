#include "core/utils/run_in_bands.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <mutex>
#include <set>
#include <vector>

namespace qm {
namespace {

TEST(RunInBandsTest, RunsEveryBandOnceAndReturnsWhenAllHaveRun)
{
    for (const int count : {0, 1, 2, 7, 64}) {
        SCOPED_TRACE(count);
        std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
        std::mutex mutex;
        std::set<QThread*> threads;
        runInBands(count, [&](int band) {
            runs[static_cast<std::size_t>(band)].fetch_add(1);
            QThread::usleep(200); // long enough for the helpers to take some
            const std::lock_guard lock(mutex);
            threads.insert(QThread::currentThread());
        });
        for (const auto& ran : runs) {
            EXPECT_EQ(ran.load(), 1);
        }
        EXPECT_LE(static_cast<int>(threads.size()), bandThreads());
    }
}

TEST(RunInBandsTest, BandsMayRunBandsOfTheirOwn)
{
    // Every thread of the set busy with an outer band: the inner ones still finish, drawn by the
    // thread that asked for them.
    std::atomic<int> inner{0};
    runInBands(2 * bandThreads(), [&](int) { runInBands(3, [&](int) { inner.fetch_add(1); }); });
    EXPECT_EQ(inner.load(), 6 * bandThreads());
}

} // namespace
} // namespace qm
