#pragma once

#include <array>
#include <cstdint>

namespace qm {

// One geo-referenced NEXRAD block: 128 precipitation bins (32 columns by 4 rows) and its bounds.
struct FisbNexradBlock {
    static constexpr int kBinCount = 128;

    int blockNumber = 0; // 0-607499; even from 405000 on
    int scale = 0;       // the two-bit scale code as sent (0-3)
    bool isConus = false;
    std::array<std::uint8_t, kBinCount> bins{}; // intensity levels 0-7
    double north = 0.0;
    double south = 0.0;
    double west = 0.0;
    double east = 0.0; // may exceed 180; the layer splits such blocks

    bool operator==(const FisbNexradBlock&) const = default;
};

} // namespace qm
