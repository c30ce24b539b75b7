#pragma once

#include "data/adsb/fisb_nexrad_block.h"

#include <QDateTime>

namespace qm {

// A NEXRAD block as the store keeps it: when it came and which radar time it shows.
struct FisbNexradStoredBlock {
    FisbNexradBlock block;
    QDateTime receivedAt; // local clock when its frame was stored
    QDateTime basis;      // the radar time its frame announced, or receivedAt without one

    bool operator==(const FisbNexradStoredBlock&) const = default;
};

} // namespace qm
