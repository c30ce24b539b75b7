#pragma once

#include "data/downloads/background_download_service.h"
#include "presentation/downloads/download_type.h"

#include <QString>

#include <optional>

namespace qm {

// Decides what the data holder does with a report of the background downloader: the task it
// waits for moves its download on; with none waited for, a running task that survived a restart
// is adopted (only while nothing else runs), and a finished one nobody waited for is installed,
// or deferred until nothing else runs so it never takes over another download's state.
class BackgroundDownloadRouter {
public:
    enum class Action {
        progress,
        failed,
        completed,
        adopt,
        ignore,
        // Ignored, and marked handled so the downloader forgets it.
        dismiss,
        defer,
    };

    static Action route(const BackgroundDownloadProgress& report, const std::optional<QString>& activeTaskId, DownloadType currentDownload);
    // The report's kind: the one it was started as, else what its name tells.
    static DownloadType kindOf(const BackgroundDownloadProgress& report);
};

} // namespace qm
