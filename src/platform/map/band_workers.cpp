#include "platform/map/band_workers.h"

#include <algorithm>

namespace qm {

namespace {

// A band smaller than this costs more to hand over than it saves.
constexpr int kBandWorkersMinRows = 48;
// More bands than this gain little: the frame's memory traffic, not its arithmetic, is the limit.
constexpr int kBandWorkersMaxBands = 4;

} // namespace

int BandWorkers::defaultBands()
{
    const unsigned cores = std::thread::hardware_concurrency();
    // Two cores are the UI thread's and everything else's: a worker there would only wait its turn.
    return cores <= 2 ? 1 : std::min<int>(kBandWorkersMaxBands, static_cast<int>(cores) - 1);
}

BandWorkers& BandWorkers::forFrames()
{
    static BandWorkers workers;
    return workers;
}

BandWorkers::BandWorkers(int bands) : m_bands(std::max(1, bands)) {}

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

int BandWorkers::bandsFor(int rows) const { return std::clamp(rows / kBandWorkersMinRows, 1, m_bands); }

std::pair<int, int> BandWorkers::rowsOf(int band, int count, int top, int bottom)
{
    const long long rows = bottom - top;
    return {top + static_cast<int>(rows * band / count), top + static_cast<int>(rows * (band + 1) / count)};
}

void BandWorkers::run(int count, const std::function<void(int)>& job)
{
    count = std::clamp(count, 1, m_bands);
    std::unique_lock running(m_running, std::try_to_lock);
    if (count == 1 || !running.owns_lock()) {
        for (int band = 0; band < count; ++band) {
            job(band);
        }
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        while (static_cast<int>(m_threads.size()) < m_bands - 1) {
            const int band = static_cast<int>(m_threads.size()) + 1;
            m_threads.emplace_back([this, band] { work(band); });
        }
        m_job = &job;
        m_count = count;
        m_pending = count - 1;
        ++m_generation;
    }
    m_start.notify_all();
    job(0);
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_pending == 0; });
    m_job = nullptr;
}

void BandWorkers::work(int band)
{
    unsigned long long seen = 0;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_start.wait(lock, [&] { return m_stopping || m_generation != seen; });
        if (m_stopping) {
            return;
        }
        seen = m_generation;
        if (band >= m_count) {
            continue;
        }
        const std::function<void(int)>* job = m_job;
        lock.unlock();
        (*job)(band);
        lock.lock();
        if (--m_pending == 0) {
            m_done.notify_one();
        }
    }
}

} // namespace qm
