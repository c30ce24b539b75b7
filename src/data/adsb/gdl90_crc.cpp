#include "data/adsb/gdl90_crc.h"

#include <array>

namespace qm {

namespace {

constexpr std::array<std::uint16_t, 256> makeTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc << 1) ^ ((crc & 0x8000u) ? 0x1021u : 0u);
        }
        table[i] = static_cast<std::uint16_t>(crc);
    }
    return table;
}

constexpr auto kTable = makeTable();

} // namespace

std::uint16_t Gdl90Crc::compute(const std::uint8_t* data, std::size_t length)
{
    // The document's form: the table entry of the high byte, the register shifted left by eight,
    // and the data byte, all combined by XOR.
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < length; ++i) {
        crc = static_cast<std::uint16_t>(kTable[crc >> 8] ^ static_cast<std::uint16_t>(crc << 8) ^ data[i]);
    }
    return crc;
}

} // namespace qm
