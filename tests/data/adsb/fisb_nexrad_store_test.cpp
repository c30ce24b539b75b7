/*
 * Checks which radar blocks a store shows, in what order, and for how long. Frames built by hand
 * go in through addFrame, and snapshots come back flattened to pairs of CONUS flag and block
 * number, so order is tested along with content. Time comes from a manual clock, which lets the
 * tests step ageing to the exact second. The choice of a frame's basis time is tested separately,
 * without a store.
 */
#include "data/adsb/fisb_nexrad_decoder.h"
#include "data/adsb/fisb_nexrad_store.h"

#include <gtest/gtest.h>

namespace qm {

namespace {

QDateTime utc(int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute, second), Qt::UTC);
}

FisbNexradFrame frame(bool conus, std::vector<int> numbers, int scaleCode = 0, std::optional<int> hour = std::nullopt,
                      std::optional<int> minute = std::nullopt, std::uint8_t level = 0)
{
    FisbNexradFrame f;
    f.isConus = conus;
    f.hour = hour;
    f.minute = minute;
    for (int n : numbers) {
        // The result is dereferenced unchecked, so the numbers must be ones buildBlock accepts.
        // Blocks made here are northern.
        auto block = *FisbNexradDecoder::buildBlock(n, false, scaleCode, conus);
        block.bins.fill(level);
        f.blocks.push_back(block);
    }
    return f;
}

std::vector<std::pair<bool, int>> listed(const FisbNexradStore::Snapshot& snap)
{
    std::vector<std::pair<bool, int>> out;
    for (const auto& s : snap.blocks) {
        out.emplace_back(s.block.isConus, s.block.blockNumber);
    }
    return out;
}

class FisbNexradStoreTest : public ::testing::Test {
protected:
    // Declared before the store because members are initialised in order and the store is
    // constructed from the clock.
    ManualClock clock{utc(10, 12, 0).toMSecsSinceEpoch()};
    FisbNexradStore store{clock};
};

} // namespace

TEST_F(FisbNexradStoreTest, RegionalBlocksHideTheConusBlocksTheyOverlap)
{
    store.addFrame(frame(true, {1000, 2000, 3000}));
    EXPECT_EQ(listed(store.snapshot()), (std::vector<std::pair<bool, int>>{{true, 1000}, {true, 2000}, {true, 3000}}));
    store.addFrame(frame(false, {2000, 5000}));
    // CONUS blocks come before regional ones; CONUS 2000 is hidden by the regional block of the
    // same number.
    EXPECT_EQ(listed(store.snapshot()),
              (std::vector<std::pair<bool, int>>{{true, 1000}, {true, 3000}, {false, 2000}, {false, 5000}}));
    // A replaced block keeps its place.
    store.addFrame(frame(true, {1000}));
    EXPECT_EQ(listed(store.snapshot()).front(), std::make_pair(true, 1000));
}

TEST_F(FisbNexradStoreTest, ScaledConusBlockIsHiddenAnywhereInItsFootprint)
{
    // Block 10 at scale 5 covers rows 0-4, columns 10-14.
    store.addFrame(frame(true, {10}, 1));
    store.addFrame(frame(false, {4 * 450 + 14}));
    EXPECT_EQ(listed(store.snapshot()), (std::vector<std::pair<bool, int>>{{false, 4 * 450 + 14}}));
    store.clear();
    store.addFrame(frame(true, {10}, 1));
    // One row below and one column right of the footprint: 2264 is row 5, column 14, and 1815 is
    // row 4, column 15.
    store.addFrame(frame(false, {5 * 450 + 14, 4 * 450 + 15}));
    EXPECT_EQ(listed(store.snapshot()).size(), 3u);
    // Southern cells never match northern ones.
    store.clear();
    store.addFrame(frame(true, {10}));
    FisbNexradFrame south = frame(false, {});
    south.blocks.push_back(*FisbNexradDecoder::buildBlock(10, true, 0, false));
    store.addFrame(south);
    EXPECT_EQ(listed(store.snapshot()).size(), 2u);
}

TEST(FisbNexradStoreBasisTest, RadarTimeAcrossMidnightAndTooOld)
{
    // 23:50 on the 10th would lie ahead of 00:05, so the previous day is taken.
    EXPECT_EQ(FisbNexradStore::resolveBasis(frame(true, {0}, 0, 23, 50), utc(10, 0, 5)), utc(9, 23, 50));
    // At 6 h 10 min the radar time is too old and reception time replaces it; exactly 6 h, next,
    // is still kept.
    EXPECT_EQ(FisbNexradStore::resolveBasis(frame(true, {0}, 0, 0, 10), utc(10, 6, 20)), utc(10, 6, 20));
    EXPECT_EQ(FisbNexradStore::resolveBasis(frame(true, {0}, 0, 0, 20), utc(10, 6, 20)), utc(10, 0, 20));
    EXPECT_EQ(FisbNexradStore::resolveBasis(frame(true, {0}), utc(10, 6, 20, 7)), utc(10, 6, 20, 7));
}

TEST_F(FisbNexradStoreTest, AgeingRevisionsAndPaintedTimes)
{
    store.addFrame(frame(true, {1}, 0, 11, 50, 1)); // radar time 11:50, levels 1 only
    store.addFrame(frame(false, {2}));              // no time: basis now (12:00)
    EXPECT_EQ(store.revision(), 2);
    auto snap = store.snapshot();
    EXPECT_EQ(snap.revision, 2);
    EXPECT_EQ(snap.newestReceipt, utc(10, 12, 0));
    // Levels 0 and 1 do not count as painted; the level 2 block added later does.
    EXPECT_EQ(snap.oldestPainted, std::nullopt);

    clock.advance(10 * 60 * 1000 + 1000); // 12:10:01: the 11:50 block is 1201 s old
    snap = store.snapshot();
    EXPECT_EQ(listed(snap), (std::vector<std::pair<bool, int>>{{false, 2}}));
    // Dropping an aged block raises the revision, and the same snapshot already carries the new
    // number.
    EXPECT_EQ(snap.revision, 3);

    store.addFrame(frame(true, {3}, 0, 12, 5, 2));
    snap = store.snapshot();
    EXPECT_EQ(snap.oldestPainted, utc(10, 12, 5));
    EXPECT_EQ(snap.newestReceipt, utc(10, 12, 10, 1));

    // Exactly 1200 s old is still shown; one second more removes it.
    clock.advance(599'000); // 12:20:00: the untimed block lives 20 minutes from reception
    EXPECT_EQ(store.snapshot().blocks.size(), 2u);
    clock.advance(1000);
    EXPECT_EQ(listed(store.snapshot()), (std::vector<std::pair<bool, int>>{{true, 3}}));
    clock.advance(5 * 60 * 1000); // 12:25:01: the 12:05 block goes too
    EXPECT_EQ(store.snapshot().blocks.size(), 0u);
    EXPECT_TRUE(store.isEmpty());
    // Clearing an empty store or adding a frame without blocks changes nothing, so the revision
    // must stand still.
    const int revision = store.revision();
    store.clear();
    EXPECT_EQ(store.revision(), revision);
    store.addFrame(frame(true, {}));
    EXPECT_EQ(store.revision(), revision);
}

} // namespace qm
