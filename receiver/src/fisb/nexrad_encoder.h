#pragma once

#include "fisb/uplink_writer.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace qm::receiver {

// Writes FIS-B NEXRAD APDUs: the world in blocks of 32 by 4 bins (450 blocks a row eastward from
// longitude 0, rows of 4 arc minutes northward from the equator, at scale 5 or 9 blocks as
// many times larger), each block with an echo as runs of intensity levels, each stretch of empty
// blocks along a row as one bitmap. Only north of the equator and south of 60 degrees, where a
// block number steps one block.
class NexradEncoder {
public:
    static constexpr int kRegionalProduct = 63;
    static constexpr int kConusProduct = 64;
    static constexpr int kBlocksPerRow = 450;
    static constexpr int kBins = 128;
    using Bins = std::array<std::uint8_t, kBins>;

    struct Area {
        double south = 0;
        double north = 0;
        double west = 0;
        double east = 0;
    };
    struct Block {
        int number = 0;
        double south = 0;
        double north = 0;
        double west = 0;
        double east = 0;
    };

    // The broadcast's intensity level (0..7) of a reflectivity in dBZ.
    static int levelFromDbz(double dbz);
    // 1, 5 or 9 for scale codes 0, 1 and 2.
    static int scaleFactor(int scaleCode);
    // The bounds of block number n at a scale.
    static Block block(int number, int scaleCode);
    // Where bin k (row k / 32 from the north, column k % 32 from the west) of a block has its centre.
    static void binCentre(const Block& block, int k, double* latitude, double* longitude);

    static QByteArray runLengthData(int blockNumber, int scaleCode, const Bins& bins);
    // An empty reference block and the empty blocks after it in its row, as offsets 1..124.
    static QByteArray emptyBitmapData(int referenceBlock, int scaleCode, const std::vector<int>& offsets);

    // Every block of the area at a scale, as the APDUs of the product (63 regional at scale 0,
    // 64 CONUS at scale 1); level(latitude, longitude) gives the intensity at a bin's centre.
    static std::vector<QByteArray> encode(int productId, int scaleCode, const Area& area, ApduTime time,
                                          const std::function<int(double, double)>& level);
};

} // namespace qm::receiver
