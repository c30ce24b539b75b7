#pragma once

#include "presentation/downloads/data_event.h"
#include "presentation/downloads/download_type.h"

#include <QDateTime>

#include <cstddef>
#include <optional>

namespace qm {

// The first-in, first-out queue behind the running download, kept in the data state.
class DownloadQueue {
public:
    // A new entry; its id is unique within the queue of `queued` entries.
    static QueuedDownload entry(const EnqueueDownload& e, const QDateTime& now, std::size_t queued);
    // The event that starts the entry's download, or none where it cannot start from the queue
    // (a pre-release, a plates download without a state).
    static std::optional<DataEvent> startEvent(const QueuedDownload& entry);
};

} // namespace qm
