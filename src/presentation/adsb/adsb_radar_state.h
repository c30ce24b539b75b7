#pragma once

#include "data/adsb/fisb_nexrad_stored_block.h"

#include <QDateTime>

#include <memory>
#include <optional>
#include <vector>

namespace qm {

// What the receiver radar layer draws: the store's display list at the last snapshot. States
// compare by revision and times, not by the blocks (the revision stands for them).
struct AdsbRadarState {
    std::shared_ptr<const std::vector<FisbNexradStoredBlock>> blocks = std::make_shared<const std::vector<FisbNexradStoredBlock>>();
    int revision = 0;
    std::optional<QDateTime> newestReceipt = std::nullopt;
    std::optional<QDateTime> oldestPainted = std::nullopt;
    bool receiverConnected = false;
    // The last 30 s pulse that produced a state (so age labels move).
    std::optional<QDateTime> lastAgePulse = std::nullopt;

    bool hasBlocks() const { return blocks && !blocks->empty(); }

    bool operator==(const AdsbRadarState& o) const
    {
        return revision == o.revision && newestReceipt == o.newestReceipt && oldestPainted == o.oldestPainted
            && receiverConnected == o.receiverConnected && lastAgePulse == o.lastAgePulse;
    }
};

} // namespace qm
