#include "data/adsb/fisb_nexrad_decoder.h"
#include "fisb_test_payloads.h"
#include "gdl90_test_reports.h"

#include <gtest/gtest.h>

namespace qm {

using namespace test;

namespace {

constexpr double kRow = 1.0 / 15.0;

std::vector<int> numbersOf(const std::optional<FisbNexradFrame>& frame)
{
    std::vector<int> out;
    if (frame) {
        for (const auto& b : frame->blocks) {
            out.push_back(b.blockNumber);
        }
    }
    return out;
}

} // namespace

TEST(FisbNexradDecoderTest, BlockGeometry)
{
    struct Case {
        int number;
        int scaleCode;
        bool southern;
        double north, south, west, east;
    };
    const Case cases[] = {
        {0, 0, false, kRow, 0.0, 0.0, 0.8},
        {225, 0, false, kRow, 0.0, -180.0, -179.2},
        {224, 0, false, kRow, 0.0, 179.2, 180.0},
        {224, 1, false, 5 * kRow, 0.0, 179.2, 183.2},
        {224, 2, false, 9 * kRow, 0.0, 179.2, 186.4},
        {224, 3, false, kRow, 0.0, 179.2, 180.0},
        {450 + 1, 0, true, -kRow, -2 * kRow, 0.8, 1.6},
        {405000, 0, false, 60.0 + kRow, 60.0, 0.0, 1.6},
        {405001, 0, false, 60.0 + kRow, 60.0, 0.0, 1.6},
        {405000 + 449, 1, false, 60.0 + 5 * kRow, 60.0, 358.4 - 360.0, 358.4 - 360.0 + 8.0},
        {607499, 0, false, 90.0, 90.0 - kRow, 358.4 - 360.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        SCOPED_TRACE(c.scaleCode);
        const auto block = FisbNexradDecoder::buildBlock(c.number, c.southern, c.scaleCode, true);
        ASSERT_TRUE(block);
        EXPECT_EQ(block->blockNumber, c.number >= 405000 ? (c.number & ~1) : c.number);
        EXPECT_EQ(block->scale, c.scaleCode);
        EXPECT_NEAR(block->north, c.north, 1e-9);
        EXPECT_NEAR(block->south, c.south, 1e-9);
        EXPECT_NEAR(block->west, c.west, 1e-9);
        EXPECT_NEAR(block->east, c.east, 1e-9);
    }
    EXPECT_FALSE(FisbNexradDecoder::buildBlock(607500, false, 0, true));
    EXPECT_FALSE(FisbNexradDecoder::buildBlock(0xFFFFF, false, 0, true));
    EXPECT_FALSE(FisbNexradDecoder::buildBlock(-1, false, 0, true));
    EXPECT_FALSE(FisbNexradDecoder::buildBlock(607499 - 449, false, 1, true)); // 5 rows would pass the pole
}

TEST(FisbNexradDecoderTest, RunLengthBins)
{
    const auto full = FisbNexradDecoder::decodeApdu(nexradApdu(64, 7, true, bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0A})));
    ASSERT_TRUE(full);
    ASSERT_EQ(full->blocks.size(), 1u);
    for (auto level : full->blocks[0].bins) {
        EXPECT_EQ(level, 7); // the fifth run is ignored
    }
    const auto two = FisbNexradDecoder::decodeApdu(nexradApdu(63, 7, true, bytes({0x0A})));
    ASSERT_TRUE(two);
    EXPECT_EQ(two->blocks[0].bins[0], 2);
    EXPECT_EQ(two->blocks[0].bins[1], 2);
    for (int i = 2; i < 128; ++i) {
        EXPECT_EQ(two->blocks[0].bins[i], 0) << i;
    }
    // A run-length block with no runs is all zeros; a block outside the grid gives no frame.
    EXPECT_TRUE(FisbNexradDecoder::decodeApdu(nexradApdu(64, 7, true, QByteArray())));
    EXPECT_FALSE(FisbNexradDecoder::decodeApdu(nexradApdu(64, 700000, true, bytes({0xFF}))));
}

TEST(FisbNexradDecoderTest, EmptyBitmapBelowSixtyDegrees)
{
    const int n = 450 * 100 + 40; // row 100, column 40
    const auto frame = FisbNexradDecoder::decodeApdu(nexradApdu(64, n, false, bytes({0x11})));
    EXPECT_EQ(numbersOf(frame), (std::vector<int>{n, n + 1}));
    for (const auto& b : frame->blocks) {
        for (auto level : b.bins) {
            EXPECT_EQ(level, 0);
        }
    }
    // Further bitmap bytes: byte i bit j is offset 8i + j - 3; past the row's end they wrap.
    const int last = 450 * 100 + 448;
    EXPECT_EQ(numbersOf(FisbNexradDecoder::decodeApdu(nexradApdu(64, last, false, bytes({0x32, 0x81})))),
              (std::vector<int>{last, last + 1, 450 * 100 + 0, 450 * 100 + 3, 450 * 100 + 10}));
    // A bitmap byte that is announced but missing ends the walk.
    EXPECT_EQ(numbersOf(FisbNexradDecoder::decodeApdu(nexradApdu(64, n, false, bytes({0x03})))), std::vector<int>{n});
}

// L counts the bitmap bytes after byte 3: with L = 0 byte 3 alone still marks the reference block
// and its four flags, and the L-th byte after it is read.
TEST(FisbNexradDecoderTest, EmptyBitmapCountsTheBytesAfterTheFirst)
{
    // Product 63, time 00:00, block data 03 C8 22 F0: five empty blocks from 247842.
    const auto cleared = FisbNexradDecoder::decodeApdu(bytes({0x00, 0xFC, 0x00, 0x00, 0x03, 0xC8, 0x22, 0xF0}));
    ASSERT_TRUE(cleared);
    EXPECT_FALSE(cleared->isConus);
    EXPECT_EQ(numbersOf(cleared), (std::vector<int>{247842, 247843, 247844, 247845, 247846}));

    const int n = 450 * 100 + 40;
    const struct {
        QByteArray bitmap;
        std::vector<int> numbers;
    } cases[] = {
        {bytes({0x00}), {n}},                              // L = 0, no flags: the reference block
        {bytes({0x10}), {n, n + 1}},                       // L = 0, one flag
        {bytes({0x01, 0x01}), {n, n + 5}},                 // L = 1: byte 4 is the last and is read
        {bytes({0x02, 0x00, 0x80}), {n, n + 20}},          // L = 2: bit 7 of byte 5, offset 16 + 7 - 3
    };
    for (const auto& c : cases) {
        EXPECT_EQ(numbersOf(FisbNexradDecoder::decodeApdu(nexradApdu(64, n, false, c.bitmap))), c.numbers)
            << c.bitmap.toHex().toStdString();
    }
}

TEST(FisbNexradDecoderTest, EmptyBitmapAboveSixtyDegreesStepsByEvenNumbersWithinTheRow)
{
    // Row 903 runs from 406350 to 406799; its blocks are the even numbers 406350 … 406798.
    const int rowStart = 450 * 903;
    const int n = rowStart + 100;
    EXPECT_EQ(numbersOf(FisbNexradDecoder::decodeApdu(nexradApdu(64, n, false, bytes({0x11})))),
              (std::vector<int>{n, n + 2}));
    // All five bits of the first byte: five neighbouring blocks, none collapsed onto another.
    EXPECT_EQ(numbersOf(FisbNexradDecoder::decodeApdu(nexradApdu(64, n + 1, false, bytes({0xF1})))),
              (std::vector<int>{n, n + 2, n + 4, n + 6, n + 8}));
    // From the row's last block the next bit wraps to the row's first, not into the next row.
    const int last = rowStart + 448;
    EXPECT_EQ(numbersOf(FisbNexradDecoder::decodeApdu(nexradApdu(64, last, false, bytes({0x32, 0x01})))),
              (std::vector<int>{last, rowStart, rowStart + 2, rowStart + 8}));
    // Every block of a full bitmap lies in the row and is distinct.
    QByteArray full = bytes({0xFF});
    full += QByteArray(14, '\xFF');
    const auto many = numbersOf(FisbNexradDecoder::decodeApdu(nexradApdu(64, rowStart, false, full)));
    EXPECT_EQ(many.size(), 117u); // 5 + 14 × 8 bits
    for (int number : many) {
        EXPECT_EQ(number % 2, 0);
        EXPECT_EQ(number / 450, 903);
    }
}

TEST(FisbNexradDecoderTest, HeaderRules)
{
    EXPECT_TRUE(FisbNexradDecoder::decodeApdu(nexradApdu(64, 0, true, bytes({0xFF})))->isConus);
    EXPECT_FALSE(FisbNexradDecoder::decodeApdu(nexradApdu(63, 0, true, bytes({0xFF})))->isConus);
    EXPECT_FALSE(FisbNexradDecoder::decodeApdu(nexradApdu(65, 0, true, bytes({0xFF}))));
    const auto timed = FisbNexradDecoder::decodeApdu(nexradApdu(64, 0, true, bytes({0xFF}), 0, false, 23, 59));
    EXPECT_EQ(timed->hour, 23);
    EXPECT_EQ(timed->minute, 59);
    for (auto [hour, minute] : {std::pair{24, 0}, std::pair{0, 60}}) {
        const auto frame = FisbNexradDecoder::decodeApdu(nexradApdu(64, 0, true, bytes({0xFF}), 0, false, hour, minute));
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->hour, std::nullopt);
        EXPECT_EQ(frame->minute, std::nullopt);
    }
    EXPECT_FALSE(FisbNexradDecoder::decodeApdu(nexradApdu(64, 0, true, bytes({0xFF}), 0, false, 12, 0, 1)));
    QByteArray segmented = nexradApdu(64, 0, true, bytes({0xFF}));
    segmented[1] = static_cast<char>(segmented[1] | 0x02);
    EXPECT_FALSE(FisbNexradDecoder::decodeApdu(segmented));
    EXPECT_FALSE(FisbNexradDecoder::decodeApdu(nexradApdu(64, 0, true, QByteArray()).left(6))); // block data < 3 bytes
    const auto south = FisbNexradDecoder::decodeApdu(nexradApdu(63, 0, true, bytes({0xFF}), 1, true));
    EXPECT_NEAR(south->blocks[0].south, -5 * kRow, 1e-12);
}

TEST(FisbNexradDecoderTest, UplinkPayloadFramesInOrder)
{
    const QByteArray payload = uplinkPayload({infoFrame(nexradApdu(64, 10, true, bytes({0xFF}))),
                                              infoFrame(QByteArray(5, '\0'), 2),
                                              infoFrame(textApdu(413, QStringLiteral("METAR KABC 121853Z"))),
                                              infoFrame(nexradApdu(63, 20, true, bytes({0xFF})))});
    const auto frames = FisbNexradDecoder::decodeUplinkPayload(payload);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].blocks[0].blockNumber, 10);
    EXPECT_EQ(frames[1].blocks[0].blockNumber, 20);
    EXPECT_TRUE(FisbNexradDecoder::decodeUplinkPayload(payload.left(11)).empty());
}

} // namespace qm
