#include "data/adsb/gdl90_crc.h"

#include <array>

namespace qm {

namespace {

using Table = std::array<std::uint16_t, 256>;

// One step of the document's form with a zero data byte: the table entry of the high byte
// XOR the register shifted left by eight.
constexpr std::uint16_t shiftOnce(const Table& table, std::uint16_t crc)
{
    return static_cast<std::uint16_t>(table[crc >> 8] ^ static_cast<std::uint16_t>(crc << 8));
}

constexpr Table makeTable()
{
    Table table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc << 1) ^ ((crc & 0x8000u) ? 0x1021u : 0u);
        }
        table[i] = static_cast<std::uint16_t>(crc);
    }
    return table;
}

constexpr Table kTable = makeTable();

// The register is linear in its start and in every data byte, so eight bytes at once are the
// XOR of independent lookups: the start's bytes shifted eight times, and each data byte shifted
// as often as bytes follow it. The byte-at-a-time loop waits on every lookup in turn; this one
// waits on one lookup per eight bytes.
struct Slices {
    Table startHigh{}; // the register's high byte after eight shifts
    Table startLow{};  // its low byte after eight shifts
    std::array<Table, 8> data{}; // data[k]: a byte followed by k more, shifted k times
};

constexpr Slices makeSlices()
{
    Slices s;
    for (unsigned i = 0; i < 256; ++i) {
        auto high = static_cast<std::uint16_t>(i << 8);
        auto low = static_cast<std::uint16_t>(i);
        auto byte = static_cast<std::uint16_t>(i);
        for (int k = 0; k < 8; ++k) {
            s.data[static_cast<std::size_t>(k)][i] = byte;
            byte = shiftOnce(kTable, byte);
            high = shiftOnce(kTable, high);
            low = shiftOnce(kTable, low);
        }
        s.startHigh[i] = high;
        s.startLow[i] = low;
    }
    return s;
}

constexpr Slices kSlices = makeSlices();

} // namespace

std::uint16_t Gdl90Crc::compute(const std::uint8_t* data, std::size_t length)
{
    std::uint16_t crc = 0;
    std::size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        const std::uint8_t* p = data + i;
        crc = static_cast<std::uint16_t>(kSlices.startHigh[crc >> 8] ^ kSlices.startLow[crc & 0xFF]
                                         ^ kSlices.data[7][p[0]] ^ kSlices.data[6][p[1]] ^ kSlices.data[5][p[2]]
                                         ^ kSlices.data[4][p[3]] ^ kSlices.data[3][p[4]] ^ kSlices.data[2][p[5]]
                                         ^ static_cast<std::uint16_t>(p[6] << 8) ^ p[7]);
    }
    // The document's form, for the last few bytes.
    for (; i < length; ++i) {
        crc = static_cast<std::uint16_t>(shiftOnce(kTable, crc) ^ data[i]);
    }
    return crc;
}

} // namespace qm
