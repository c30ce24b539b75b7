/*
 * Keeps the latest radar blocks in two maps, CONUS and regional, and merges them into one drawing
 * list. Frames enter through addFrame, which dates their blocks and puts them in one map; snapshot
 * first drops blocks with an old radar time, then leaves out CONUS blocks that share a grid cell
 * with a regional one. Both maps share one revision counter, raised by additions, by removals and
 * by clearing a store that held something.
 */
#include "data/adsb/fisb_nexrad_store.h"

#include "data/adsb/fisb_nexrad_decoder.h"

#include <algorithm>

namespace qm {

namespace {

// The cells of the finest grid (row × 450 + column, one grid per hemisphere) that a block covers:
// s rows and s block widths from its own cell. The grid is finite, so the cells of every regional
// block fit one bit set, however many blocks a sender invents.
class FootprintGrid {
public:
    static constexpr int kColumns = FisbNexradDecoder::kBlocksPerRow;
    // The last row a block can start in, plus the 8 more a scale-9 block reaches.
    static constexpr int kRows = FisbNexradDecoder::kLastBlock / kColumns + 1 + 8;

    // One flat bit vector holds both hemispheres, northern cells first: 1350 + 8 = 1358 rows, so 2
    // × 1358 × 450 = 1,222,200 bits.
    FootprintGrid() : m_cells(2 * static_cast<std::size_t>(kRows) * kColumns, false) {}

    // Bin levels play no part: a regional block with only level 0 still marks its cells and so
    // hides the CONUS blocks under it.
    void mark(const FisbNexradBlock& block)
    {
        forEachCell(block, [this](std::size_t cell) {
            m_cells[cell] = true;
            return true;
        });
    }

    bool overlaps(const FisbNexradBlock& block) const
    {
        bool hit = false;
        // Returning false at the first marked cell ends the walk while hit is still true.
        forEachCell(block, [this, &hit](std::size_t cell) {
            hit = m_cells[cell];
            return !hit;
        });
        return hit;
    }

private:
    template <typename Visit>
    static void forEachCell(const FisbNexradBlock& block, Visit&& visit)
    {
        const int n = block.blockNumber;
        const int s = FisbNexradDecoder::scaleFactor(block.scale);
        const int k = n < FisbNexradDecoder::kFirstPolarBlock ? 1 : 2;
        // A block whose north edge is at or below the equator lies in the southern grid.
        const std::size_t hemisphere = block.north <= 0.0 ? static_cast<std::size_t>(kRows) * kColumns : 0;
        const int row = n / kColumns;
        const int column = n % kColumns;
        for (int i = 0; i < s; ++i) {
            // Columns wrap within their row: block 449 with scale code 1 covers columns 449, 0, 1,
            // 2 and 3 in rows 0 to 4.
            for (int j = 0; j < k * s; ++j) {
                const std::size_t cell = hemisphere + static_cast<std::size_t>(row + i) * kColumns + (column + j) % kColumns;
                if (!visit(cell)) {
                    return;
                }
            }
        }
    }

    std::vector<bool> m_cells;
};

bool drawsSomething(const FisbNexradBlock& block)
{
    return std::any_of(block.bins.begin(), block.bins.end(), [](std::uint8_t level) { return level >= 2; });
}

} // namespace

void FisbNexradStore::BlockMap::put(FisbNexradStoredBlock stored)
{
    const int number = stored.block.blockNumber;
    const auto it = indexByNumber.find(number);
    if (it != indexByNumber.end()) {
        // The last block received wins; radar times aren't compared.
        entries[it->second] = std::move(stored);
        return;
    }
    indexByNumber.emplace(number, entries.size());
    entries.push_back(std::move(stored));
}

bool FisbNexradStore::BlockMap::removeBefore(const QDateTime& cutoff)
{
    const auto removed = std::erase_if(entries, [&cutoff](const FisbNexradStoredBlock& s) { return s.basis < cutoff; });
    if (removed == 0) {
        return false;
    }
    // Erasing moves later entries forward, so the old indexes no longer fit and are rebuilt from
    // the new positions.
    indexByNumber.clear();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        indexByNumber.emplace(entries[i].block.blockNumber, i);
    }
    return true;
}

void FisbNexradStore::BlockMap::clear()
{
    entries.clear();
    indexByNumber.clear();
}

FisbNexradStore::FisbNexradStore(const Clock& clock) : m_clock(clock) {}

QDateTime FisbNexradStore::resolveBasis(const FisbNexradFrame& frame, const QDateTime& now)
{
    if (!frame.hour || !frame.minute) {
        return now;
    }
    const QDateTime utcNow = now.toUTC();
    QDateTime stamped(utcNow.date(), QTime(*frame.hour, *frame.minute, 0), Qt::UTC);
    // A frame of 23:58 received at 00:05 belongs to yesterday and is 7 minutes old.
    if (stamped > utcNow) {
        stamped = stamped.addDays(-1);
    }
    // A stamp slightly ahead of the clock also lands here: 12:01 received at 12:00 becomes
    // yesterday's 12:01, 23 h 59 min old, so now is used instead.
    return stamped.msecsTo(utcNow) <= kMaxBasisLagMs ? stamped : now;
}

void FisbNexradStore::addFrame(const FisbNexradFrame& frame)
{
    if (frame.blocks.empty()) {
        return;
    }
    BlockMap& map = frame.isConus ? m_conus : m_regional;
    const QDateTime now = m_clock.now();
    const QDateTime basis = resolveBasis(frame, now);
    for (const FisbNexradBlock& block : frame.blocks) {
        map.put(FisbNexradStoredBlock{block, now, basis});
    }
    ++m_revision;
}

void FisbNexradStore::prune()
{
    const QDateTime cutoff = m_clock.now().addMSecs(-kMaxAgeMs);
    // Both calls run before the test; inside the || the regional map would be skipped whenever
    // CONUS changed.
    const bool conusChanged = m_conus.removeBefore(cutoff);
    const bool regionalChanged = m_regional.removeBefore(cutoff);
    if (conusChanged || regionalChanged) {
        ++m_revision;
    }
}

FisbNexradStore::Snapshot FisbNexradStore::snapshot()
{
    // Pruning can raise the revision, so it comes before the revision is copied.
    prune();
    Snapshot snap;
    snap.revision = m_revision;

    if (!m_conus.entries.empty() && !m_regional.entries.empty()) {
        FootprintGrid regional;
        for (const auto& stored : m_regional.entries) {
            regional.mark(stored.block);
        }
        for (const auto& stored : m_conus.entries) {
            if (!regional.overlaps(stored.block)) {
                snap.blocks.push_back(stored);
            }
        }
    } else {
        snap.blocks = m_conus.entries;
    }
    snap.blocks.insert(snap.blocks.end(), m_regional.entries.begin(), m_regional.entries.end());

    // Reception counts for hidden CONUS blocks too, so this walks the maps and not the display
    // list.
    for (const BlockMap* map : {&m_conus, &m_regional}) {
        for (const auto& stored : map->entries) {
            if (!snap.newestReceipt || stored.receivedAt > *snap.newestReceipt) {
                snap.newestReceipt = stored.receivedAt;
            }
        }
    }
    for (const auto& stored : snap.blocks) {
        if (drawsSomething(stored.block) && (!snap.oldestPainted || stored.basis < *snap.oldestPainted)) {
            snap.oldestPainted = stored.basis;
        }
    }
    return snap;
}

void FisbNexradStore::clear()
{
    if (isEmpty()) {
        return;
    }
    m_conus.clear();
    m_regional.clear();
    ++m_revision;
}

} // namespace qm
