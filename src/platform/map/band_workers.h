#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace qm {

// A few threads kept for the map's frames, which write their pixels in horizontal bands: the
// calling thread takes the first band, the workers the others, and run() returns once every band
// is done, before the frame is presented. The threads start at the first run that needs them and
// wait between frames; the destructor joins them. On a machine of one or two cores there are no
// workers and every band is the caller's.
class BandWorkers {
public:
    // The bands a frame is split into on this machine.
    static int defaultBands();
    // The process's workers for the map's frames (UI thread).
    static BandWorkers& forFrames();

    explicit BandWorkers(int bands = defaultBands());
    ~BandWorkers();
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    int bands() const { return m_bands; }
    // How many bands `rows` rows are worth: none smaller than a few dozen rows.
    int bandsFor(int rows) const;
    // Calls job(band) for every band from 0 to count - 1 (at most bands()), band 0 on the calling
    // thread, and returns when all have returned. A run while another is under way (from another
    // thread) runs every band on its caller.
    void run(int count, const std::function<void(int)>& job);

    // The rows [first, end) of `band` when the rows [top, bottom) are split into `count` bands.
    static std::pair<int, int> rowsOf(int band, int count, int top, int bottom);

private:
    void work(int band);

    const int m_bands;
    std::mutex m_running; // one run at a time
    std::mutex m_mutex;
    std::condition_variable m_start;
    std::condition_variable m_done;
    const std::function<void(int)>* m_job = nullptr;
    int m_count = 0;
    unsigned long long m_generation = 0;
    int m_pending = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace qm
