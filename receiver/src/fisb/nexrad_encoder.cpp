#include "fisb/nexrad_encoder.h"

#include <algorithm>
#include <cmath>

namespace qm::receiver {
namespace {

constexpr double kRowDegrees = 1.0 / 15.0;
constexpr double kColumnDegrees = 0.8;
constexpr double kLastSteppedLatitude = 60.0;
constexpr int kMaxBitmapOffset = 124; // 4 flags in the first byte, 15 bytes of 8 after it
constexpr int kMaxRun = 32;

QByteArray blockReference(bool runLength, int blockNumber, int scaleCode)
{
    QByteArray out(3, '\0');
    out[0] = char((runLength ? 0x80 : 0x00) | ((scaleCode & 0x03) << 4) | ((blockNumber >> 16) & 0x0F));
    out[1] = char((blockNumber >> 8) & 0xFF);
    out[2] = char(blockNumber & 0xFF);
    return out;
}

} // namespace

int NexradEncoder::levelFromDbz(double dbz)
{
    static constexpr double kLowerBounds[] = {5, 20, 30, 40, 45, 50, 55};
    int level = 0;
    for (const double bound : kLowerBounds)
        if (dbz >= bound)
            ++level;
    return level;
}

int NexradEncoder::scaleFactor(int scaleCode)
{
    return scaleCode == 1 ? 5 : scaleCode == 2 ? 9 : 1;
}

NexradEncoder::Block NexradEncoder::block(int number, int scaleCode)
{
    const int s = scaleFactor(scaleCode);
    Block b;
    b.number = number;
    b.south = (number / kBlocksPerRow) * kRowDegrees;
    b.north = b.south + s * kRowDegrees;
    b.west = (number % kBlocksPerRow) * kColumnDegrees;
    if (b.west >= 180.0)
        b.west -= 360.0;
    b.east = b.west + s * kColumnDegrees;
    return b;
}

void NexradEncoder::binCentre(const Block& b, int k, double* latitude, double* longitude)
{
    const int row = k / 32;
    const int column = k % 32;
    *latitude = b.north - (row + 0.5) * (b.north - b.south) / 4.0;
    *longitude = b.west + (column + 0.5) * (b.east - b.west) / 32.0;
}

QByteArray NexradEncoder::runLengthData(int blockNumber, int scaleCode, const Bins& bins)
{
    QByteArray out = blockReference(true, blockNumber, scaleCode);
    for (int k = 0; k < kBins;) {
        int run = 1;
        while (k + run < kBins && bins[std::size_t(k + run)] == bins[std::size_t(k)] && run < kMaxRun)
            ++run;
        out.append(char(((run - 1) << 3) | (bins[std::size_t(k)] & 0x07)));
        k += run;
    }
    return out;
}

QByteArray NexradEncoder::emptyBitmapData(int referenceBlock, int scaleCode, const std::vector<int>& offsets)
{
    QByteArray out = blockReference(false, referenceBlock, scaleCode);
    // Bit (o + 3) of the bitmap flags the block o numbers on; bit 3, the reference, is always set.
    std::array<std::uint8_t, 16> bitmap{};
    bitmap[0] = 0x08;
    int last = 0;
    for (const int o : offsets) {
        if (o < 1 || o > kMaxBitmapOffset)
            continue;
        const int bit = o + 3;
        bitmap[std::size_t(bit / 8)] = std::uint8_t(bitmap[std::size_t(bit / 8)] | (1u << (bit % 8)));
        last = std::max(last, bit / 8);
    }
    out.append(char((bitmap[0] & 0xF0) | last));
    for (int i = 1; i <= last; ++i)
        out.append(char(bitmap[std::size_t(i)]));
    return out;
}

std::vector<QByteArray> NexradEncoder::encode(int productId, int scaleCode, const Area& area, ApduTime time,
                                              const std::function<int(double, double)>& level)
{
    std::vector<QByteArray> apdus;
    const int s = scaleFactor(scaleCode);
    const double south = std::max(0.0, area.south);
    const double north = std::min(kLastSteppedLatitude, area.north);
    const auto columnOf = [](double lon) { return int(std::floor((lon < 0 ? lon + 360.0 : lon) / kColumnDegrees)); };
    const int firstRow = int(std::floor(south / kRowDegrees)) / s * s;
    const int firstColumn = columnOf(area.west) / s * s;
    const int lastColumn = columnOf(area.east);
    for (int row = firstRow; row * kRowDegrees < north && (row + s) * kRowDegrees <= kLastSteppedLatitude; row += s) {
        int reference = -1;
        std::vector<int> offsets;
        const auto flushEmpty = [&] {
            if (reference >= 0)
                apdus.push_back(UplinkWriter::apdu(productId, time, emptyBitmapData(reference, scaleCode, offsets)));
            reference = -1;
            offsets.clear();
        };
        for (int column = firstColumn; column <= lastColumn && column < kBlocksPerRow; column += s) {
            const int number = row * kBlocksPerRow + column;
            const Block b = block(number, scaleCode);
            Bins bins{};
            bool any = false;
            for (int k = 0; k < kBins; ++k) {
                double lat = 0, lon = 0;
                binCentre(b, k, &lat, &lon);
                bins[std::size_t(k)] = std::uint8_t(std::clamp(level(lat, lon), 0, 7));
                any = any || bins[std::size_t(k)] != 0;
            }
            if (any) {
                flushEmpty();
                apdus.push_back(UplinkWriter::apdu(productId, time, runLengthData(number, scaleCode, bins)));
            } else if (reference >= 0 && number - reference <= kMaxBitmapOffset) {
                offsets.push_back(number - reference);
            } else {
                flushEmpty();
                reference = number;
            }
        }
        flushEmpty();
    }
    return apdus;
}

} // namespace qm::receiver
