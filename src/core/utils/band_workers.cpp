#include "core/utils/band_workers.h"

#include <QThread>

#include <algorithm>

namespace qm {

namespace {

// A band smaller than this costs more to hand over than it saves.
constexpr int kBandWorkersMinRows = 32;
// More threads than this gain little (a turning frame is bound by memory traffic, the wind trails
// by arithmetic, which eight share well) and would take cores from the rest of the program.
constexpr int kBandWorkersMaxThreads = 8;
// Bands per thread: a worker that the system keeps waiting holds up a small band only, and the
// others take the rest.
constexpr int kBandWorkersBandsPerThread = 4;

} // namespace

int BandWorkers::defaultThreads()
{
    // The cores this process may run on (hardware_concurrency counts the machine's, even when the
    // process is held to two of them). On two, the frame takes both: the other work there (the
    // map's pictures) gives way to it. Beyond, one core is left to the rest of the program.
    const int cores = QThread::idealThreadCount();
    return cores <= 2 ? cores : std::min(kBandWorkersMaxThreads, cores - 1);
}

BandWorkers& BandWorkers::forFrames()
{
    static BandWorkers workers;
    return workers;
}

BandWorkers::BandWorkers(int threads) : m_threadCount(std::max(1, threads)) {}

BandWorkers::~BandWorkers()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_start.notify_all();
    for (std::thread& thread : m_threads) {
        thread.join();
    }
}

int BandWorkers::bandsFor(int rows) const
{
    return m_threadCount == 1 ? 1 : std::clamp(rows / kBandWorkersMinRows, 1, m_threadCount * kBandWorkersBandsPerThread);
}

std::pair<int, int> BandWorkers::rowsOf(int band, int count, int top, int bottom)
{
    const long long rows = bottom - top;
    return {top + static_cast<int>(rows * band / count), top + static_cast<int>(rows * (band + 1) / count)};
}

void BandWorkers::takeBands(const std::function<void(int)>& job, int count)
{
    for (int band = m_next.fetch_add(1); band < count; band = m_next.fetch_add(1)) {
        job(band);
    }
}

void BandWorkers::run(int count, const std::function<void(int)>& job)
{
    bool idle = false;
    if (count <= 1 || m_threadCount == 1 || !m_running.compare_exchange_strong(idle, true)) {
        for (int band = 0; band < count; ++band) {
            job(band);
        }
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        while (static_cast<int>(m_threads.size()) < m_threadCount - 1) {
            m_threads.emplace_back([this] { work(); });
        }
        m_job = &job;
        m_count = count;
        m_next = 0;
        m_open = true;
        ++m_generation;
    }
    m_start.notify_all();
    // The caller takes bands too, as many as the workers leave it: bands are handed out one by
    // one, so a worker the system has not run yet holds up nothing.
    takeBands(job, count);
    std::unique_lock lock(m_mutex);
    // Every band is taken; those a worker took are done once it has left.
    m_done.wait(lock, [this] { return m_active == 0; });
    // A worker that wakes now finds the run closed and takes nothing of it.
    m_open = false;
    m_job = nullptr;
    m_running = false;
}

void BandWorkers::work()
{
    unsigned long long seen = 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_start.wait(lock, [&] { return m_stopping || m_generation != seen; });
        if (m_stopping) {
            return;
        }
        seen = m_generation;
        if (!m_open) {
            continue;
        }
        const std::function<void(int)>* job = m_job;
        const int count = m_count;
        ++m_active;
        lock.unlock();
        takeBands(*job, count);
        lock.lock();
        if (--m_active == 0) {
            m_done.notify_one();
        }
    }
}

} // namespace qm
