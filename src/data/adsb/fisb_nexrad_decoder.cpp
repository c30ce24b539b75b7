#include "data/adsb/fisb_nexrad_decoder.h"

#include "data/adsb/fisb_apdu_header.h"
#include "data/adsb/fisb_information_frames.h"

#include <algorithm>

namespace qm {

namespace {

constexpr double kRowDegrees = 1.0 / 15.0;
constexpr double kPoleTolerance = 90.000000001;

using Bytes = const unsigned char*;

// The run-length kind: one run per byte, bits 7-3 the run length minus one, bits 2-0 the level.
std::optional<FisbNexradBlock> decodeRleBlock(Bytes data, qsizetype size, int number, bool southern, int scaleCode,
                                              bool isConus)
{
    auto block = FisbNexradDecoder::buildBlock(number, southern, scaleCode, isConus);
    if (!block) {
        return std::nullopt;
    }
    int bin = 0;
    for (qsizetype i = 3; i < size && bin < FisbNexradBlock::kBinCount; ++i) {
        const int run = (data[i] >> 3) + 1;
        const auto level = static_cast<std::uint8_t>(data[i] & 0x07);
        const int end = std::min(bin + run, FisbNexradBlock::kBinCount);
        std::fill(block->bins.begin() + bin, block->bins.begin() + end, level);
        bin = end;
    }
    return block;
}

// The empty-block bitmap: byte 3's high nibble carries the first four flags after the reference
// block (bit 3 of the first bitmap byte, always set), and its low nibble L counts the bitmap bytes
// that follow it (bytes 4 … 3+L). Every further bit is the next block of the same row, wrapping to
// the row's start. From 60 degrees on the row's blocks sit at every second number, so a bit steps
// two numbers there and the row holds 225 blocks.
//
// L counts only the bytes after byte 3: reading it as a count that includes byte 3 dropped the
// last bitmap byte and every bitmap with L = 0, so radar that had cleared lingered on the map.
std::vector<FisbNexradBlock> decodeEmptyBitmap(Bytes data, qsizetype size, int number, bool southern, int scaleCode,
                                               bool isConus)
{
    std::vector<FisbNexradBlock> blocks;
    if (size < 4) {
        return blocks;
    }
    const int byteCount = 1 + (data[3] & 0x0F);
    const bool polar = number >= FisbNexradDecoder::kFirstPolarBlock;
    const int step = polar ? 2 : 1;
    const int width = FisbNexradDecoder::kBlocksPerRow / step;
    const int reference = polar ? (number & ~1) : number;
    const int rowStart = reference - reference % FisbNexradDecoder::kBlocksPerRow;
    const int indexInRow = (reference - rowStart) / step;

    std::vector<int> seen;
    for (int i = 0; i < byteCount; ++i) {
        if (i > 0 && 3 + i >= size) {
            break;
        }
        const unsigned bits = i == 0 ? ((data[3] & 0xF0u) | 0x08u) : data[3 + i];
        for (int j = 0; j < 8; ++j) {
            if (!(bits & (1u << j))) {
                continue;
            }
            const int offset = 8 * i + j - 3;
            const int index = ((indexInRow + offset) % width + width) % width;
            const int blockNumber = rowStart + step * index;
            if (std::find(seen.begin(), seen.end(), blockNumber) != seen.end()) {
                continue;
            }
            if (auto block = FisbNexradDecoder::buildBlock(blockNumber, southern, scaleCode, isConus)) {
                seen.push_back(blockNumber);
                blocks.push_back(*block);
            }
        }
    }
    return blocks;
}

} // namespace

int FisbNexradDecoder::scaleFactor(int scaleCode)
{
    switch (scaleCode) {
    case 1:
        return 5;
    case 2:
        return 9;
    default:
        return 1;
    }
}

std::optional<FisbNexradBlock> FisbNexradDecoder::buildBlock(int blockNumber, bool southern, int scaleCode,
                                                             bool isConus)
{
    int n = blockNumber;
    if (n >= kFirstPolarBlock) {
        n &= ~1;
    }
    if (n < 0 || n > kLastBlock) {
        return std::nullopt;
    }
    const int s = scaleFactor(scaleCode);
    const int column = n % kBlocksPerRow;
    double west = 0.8 * column;
    if (west >= 180.0) {
        west -= 360.0;
    }
    const double base = (n / kBlocksPerRow) * kRowDegrees;
    const double height = s * kRowDegrees;

    FisbNexradBlock block;
    block.blockNumber = n;
    block.scale = scaleCode;
    block.isConus = isConus;
    if (southern) {
        block.north = -base;
        block.south = -base - height;
    } else {
        block.south = base;
        block.north = base + height;
    }
    if (block.north > kPoleTolerance || block.south < -kPoleTolerance) {
        return std::nullopt;
    }
    block.west = west;
    block.east = west + (n < kFirstPolarBlock ? 0.8 : 1.6) * s;
    return block;
}

std::optional<FisbNexradFrame> FisbNexradDecoder::decodeApdu(QByteArrayView apdu)
{
    const auto header = FisbApduHeader::read(apdu);
    if (!header || (header->productId != kRegionalProduct && header->productId != kConusProduct) || header->segmented
        || header->timeOption != 0) {
        return std::nullopt;
    }
    const auto* p = reinterpret_cast<Bytes>(apdu.data());
    FisbNexradFrame frame;
    frame.isConus = header->productId == kConusProduct;
    const int hour = (p[2] >> 2) & 0x1F;
    const int minute = ((p[2] & 0x03) << 4) | (p[3] >> 4);
    if (hour <= 23 && minute <= 59) {
        frame.hour = hour;
        frame.minute = minute;
    }

    const Bytes data = p + 4;
    const qsizetype size = apdu.size() - 4;
    if (size < 3) {
        return std::nullopt;
    }
    const bool runLength = (data[0] & 0x80) != 0;
    const bool southern = (data[0] & 0x40) != 0;
    const int scaleCode = (data[0] >> 4) & 0x03;
    const int number = ((data[0] & 0x0F) << 16) | (data[1] << 8) | data[2];

    if (runLength) {
        if (auto block = decodeRleBlock(data, size, number, southern, scaleCode, frame.isConus)) {
            frame.blocks.push_back(*block);
        }
    } else {
        frame.blocks = decodeEmptyBitmap(data, size, number, southern, scaleCode, frame.isConus);
    }
    if (frame.blocks.empty()) {
        return std::nullopt;
    }
    return frame;
}

std::vector<FisbNexradFrame> FisbNexradDecoder::decodeUplinkPayload(QByteArrayView payload)
{
    std::vector<FisbNexradFrame> frames;
    FisbInformationFrames::forEachApdu(payload, [&frames](QByteArrayView apdu) {
        if (auto frame = decodeApdu(apdu)) {
            frames.push_back(std::move(*frame));
        }
        return true;
    });
    return frames;
}

} // namespace qm
