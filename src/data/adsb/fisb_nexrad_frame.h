#pragma once

#include "data/adsb/fisb_nexrad_block.h"

#include <optional>
#include <vector>

namespace qm {

// The blocks of one NEXRAD APDU: product 64 (CONUS) or 63 (regional).
struct FisbNexradFrame {
    bool isConus = false;
    std::vector<FisbNexradBlock> blocks; // never empty
    std::optional<int> hour;             // both absent when the APDU's time is out of range
    std::optional<int> minute;

    bool operator==(const FisbNexradFrame&) const = default;
};

} // namespace qm

#include <QMetaType>
Q_DECLARE_METATYPE(qm::FisbNexradFrame)
