#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace qm {

// A file handed over for sharing: where it lies and what it holds.
struct SharedFile {
    QString path;
    QString mimeType;

    bool operator==(const SharedFile&) const = default;
};

// What one share hands to the share sheet: a subject with either a text or a file.
struct ShareContent {
    QString subject;
    std::optional<QString> text;
    std::optional<SharedFile> file;

    bool operator==(const ShareContent&) const = default;
};

// Where shared content goes: the desktop's share sheet in the program, a recorder in tests.
class ShareSink {
public:
    virtual ~ShareSink() = default;
    // Completes when the pilot is done with the content; closing without sharing is no failure.
    // A sink that cannot show the content throws ShareException.
    virtual QCoro::Task<void> share(ShareContent content) = 0;
};

} // namespace qm
