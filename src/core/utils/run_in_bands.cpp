#include "core/utils/run_in_bands.h"

#include <QThread>
#include <QThreadPool>
#include <QSemaphore>

#include <algorithm>
#include <atomic>

namespace qm {
namespace {

// Enough to share out a frame; more would take cores from the rest of the app for little.
constexpr int kMaxThreads = 8;

// Apart from the global pool, whose threads downloads and decoding may hold for a while, and
// whose idle threads end after half a minute.
QThreadPool& bandPool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(1, bandThreads() - 1));
        p->setExpiryTimeout(-1);
        p->setObjectName(QStringLiteral("bands"));
        return p;
    }();
    return *pool;
}

} // namespace

int bandThreads()
{
    return std::clamp(QThread::idealThreadCount(), 1, kMaxThreads);
}

void runInBands(int count, const std::function<void(int band)>& fn)
{
    if (count <= 0) {
        return;
    }
    if (count == 1 || bandThreads() == 1) {
        for (int band = 0; band < count; ++band) {
            fn(band);
        }
        return;
    }
    // The bands go to whichever thread asks next. Helpers start only on threads free at once, and
    // the calling thread draws until none is left: never a wait on a helper that has not begun,
    // even for a call from a thread of the pool itself.
    struct Shared {
        std::atomic<int> next{0};
        QSemaphore finished;
    } shared;
    const auto drain = [&shared, &fn, count] {
        for (int band = shared.next.fetch_add(1); band < count; band = shared.next.fetch_add(1)) {
            fn(band);
        }
    };
    int helpers = 0;
    while (helpers < std::min(count, bandThreads()) - 1 && bandPool().tryStart([&shared, &drain] {
        drain();
        shared.finished.release();
    })) {
        ++helpers;
    }
    drain();
    shared.finished.acquire(helpers);
}

} // namespace qm
