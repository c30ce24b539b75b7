#pragma once

#include "data/adsb/fisb_nexrad_frame.h"

#include <QByteArrayView>

#include <optional>
#include <vector>

namespace qm {

// Extracts FIS-B NEXRAD frames (products 63 and 64) from an uplink payload. Stateless.
//
// Block grid: 450 block numbers a row eastward from longitude 0, rows of 4 arc minutes away from
// the equator. From block 405000 (60 degrees) on, blocks are twice as wide and only even numbers
// are used, so a row there holds 225 blocks, at every second number of its 450.
class FisbNexradDecoder {
public:
    static constexpr int kRegionalProduct = 63;
    static constexpr int kConusProduct = 64;
    static constexpr int kBlocksPerRow = 450;
    static constexpr int kFirstPolarBlock = 405000;
    static constexpr int kLastBlock = 607499;

    // Every NEXRAD frame of the payload, in frame order; empty for a payload of 11 bytes or less.
    static std::vector<FisbNexradFrame> decodeUplinkPayload(QByteArrayView payload);
    // The frame of one type-0 APDU, or nothing.
    static std::optional<FisbNexradFrame> decodeApdu(QByteArrayView apdu);

    // 5 for code 1, 9 for code 2, else 1.
    static int scaleFactor(int scaleCode);
    // A block of level-0 bins with the bounds of block number n (odd numbers from 405000 on are
    // taken as the even number below), or nothing when n lies outside the grid or the block
    // would reach past a pole.
    static std::optional<FisbNexradBlock> buildBlock(int blockNumber, bool southern, int scaleCode, bool isConus);
};

} // namespace qm
