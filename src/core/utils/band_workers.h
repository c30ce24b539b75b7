#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace qm {

// A few threads kept for drawing a frame in horizontal bands (the map's turning frames, the wind
// particles): the bands are handed out one at a time to the calling thread and the workers alike,
// and run() returns once every band is done, before the frame is presented. A worker the system
// is slow to run leaves its bands to the others. The threads start at the first run that needs
// them and wait between frames; the destructor joins them. On a machine of one core there are no
// workers and every band is the caller's, in turn.
class BandWorkers {
public:
    // The threads (the caller's among them) that share a frame on this machine.
    static int defaultThreads();
    // The process's workers for frames drawn on the UI thread.
    static BandWorkers& forFrames();

    explicit BandWorkers(int threads = defaultThreads());
    ~BandWorkers();
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    int threads() const { return m_threadCount; }
    // How many bands `rows` rows are split into: none smaller than a few dozen rows, a few for
    // each thread, one without workers.
    int bandsFor(int rows) const;
    // Calls job(band) once for every band from 0 to count - 1, on this thread and the workers, and
    // returns when all have returned. A run while another is under way (from another thread, or
    // from inside a band) runs every band on its caller. job must not touch what another band
    // writes.
    void run(int count, const std::function<void(int)>& job);

    // The rows [first, end) of `band` when the rows [top, bottom) are split into `count` bands.
    static std::pair<int, int> rowsOf(int band, int count, int top, int bottom);

private:
    void work();
    void takeBands(const std::function<void(int)>& job, int count);

    const int m_threadCount;
    std::atomic<bool> m_running{false}; // one run at a time; a flag, so a band may ask for a run too
    std::mutex m_mutex;
    std::condition_variable m_start;
    std::condition_variable m_done;
    const std::function<void(int)>* m_job = nullptr;
    int m_count = 0;
    std::atomic<int> m_next{0}; // the next band to take
    bool m_open = false;        // a run is handing out bands
    int m_active = 0;           // workers taking bands of the open run
    unsigned long long m_generation = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace qm
