#pragma once

#include "core/utils/clock.h"
#include "data/adsb/fisb_nexrad_frame.h"
#include "data/adsb/fisb_nexrad_stored_block.h"

#include <QDateTime>

#include <optional>
#include <unordered_map>
#include <vector>

namespace qm {

// The newest NEXRAD block for every block number, CONUS and regional apart, dated by the radar
// time of its frame; blocks whose radar time is more than 20 minutes old are dropped at the next
// snapshot, and in a snapshot regional blocks hide the CONUS blocks they overlap.
class FisbNexradStore {
public:
    static constexpr qint64 kMaxAgeMs = 1'200'000;
    static constexpr qint64 kMaxBasisLagMs = 6LL * 3600 * 1000;

    struct Snapshot {
        std::vector<FisbNexradStoredBlock> blocks; // display order: visible CONUS, then regional
        std::optional<QDateTime> newestReceipt;    // latest reception of any stored block
        std::optional<QDateTime> oldestPainted;    // earliest radar time among shown blocks that draw
        int revision = 0;
    };

    explicit FisbNexradStore(const Clock& clock);

    void addFrame(const FisbNexradFrame& frame);
    // Prunes, then lists what to draw.
    Snapshot snapshot();
    void clear();
    bool isEmpty() const { return m_conus.entries.empty() && m_regional.entries.empty(); }
    int revision() const { return m_revision; }

    // The radar time of a frame received at now: today's (or, when that lies ahead, yesterday's)
    // UTC date-time at the frame's hour and minute, unless that is more than 6 hours old; now
    // for a frame without a time.
    static QDateTime resolveBasis(const FisbNexradFrame& frame, const QDateTime& now);

private:
    // Block number → stored block, in insertion order; a replaced entry keeps its place.
    struct BlockMap {
        std::vector<FisbNexradStoredBlock> entries;
        std::unordered_map<int, std::size_t> indexByNumber;

        void put(FisbNexradStoredBlock stored);
        // Removes the entries older than cutoff; true when any went.
        bool removeBefore(const QDateTime& cutoff);
        void clear();
    };

    void prune();

    const Clock& m_clock;
    BlockMap m_conus;
    BlockMap m_regional;
    int m_revision = 0;
};

} // namespace qm
