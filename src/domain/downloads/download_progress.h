#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace qm {

// One report of a running foreground download. progress -1.0 reports a failure and ends the run.
struct DownloadProgress {
    double progress = 0.0;
    qint64 bytesDownloaded = 0;
    qint64 totalBytes = 0;
    std::optional<QString> filePath; // only in the final report: the file now holding the result
    bool isComplete = false;
    std::optional<QString> status;   // "Downloading...", "Decompressing...", "Installing...", "Complete"
    std::optional<QString> error;    // only in a failure report

    static DownloadProgress failure(const QString& error)
    {
        DownloadProgress p;
        p.progress = -1.0;
        p.error = error;
        return p;
    }
};

// Receives the reports of one download in order. Answering false cancels it at that report.
using DownloadProgressSink = std::function<bool(const DownloadProgress&)>;

} // namespace qm
