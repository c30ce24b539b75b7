#pragma once

#include "platform/share/share_sink.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>

#include <memory>
#include <stdexcept>

namespace qm {

// A file name for shareBytes that is not one plain name (empty, ".", "..", with a path separator
// or a drive colon): a caller's mistake, refused before anything is written.
class ShareFileNameError : public std::invalid_argument {
public:
    explicit ShareFileNameError(const QString& message) : std::invalid_argument(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The one place exports leave the program: a text with a subject, a file that exists, or bytes
// first written to a file in the temporary folder, all handed to the share sheet (the sink).
// Every exported file is named "quillmarsh_" + kind + "_" + sanitizeFileName(subject part) +
// extension; the next export of the same name replaces it, and none is deleted.
//
// One instance per process, built by the composition root. Failures reach the caller as the
// failure of the returned task: ShareFileNameError for a bad name, ShareException for a write
// or share sheet failure. Closing the share sheet without sharing is no failure.
class ShareService {
public:
    // Files are written into temporaryDirectory, which must exist.
    ShareService(QString temporaryDirectory, std::unique_ptr<ShareSink> sink);
    ~ShareService();
    ShareService(const ShareService&) = delete;
    ShareService& operator=(const ShareService&) = delete;

    // The text with its subject, no file.
    QCoro::Task<void> shareText(QString text, QString subject);
    // One existing file with its mime type and the subject, no text.
    QCoro::Task<void> shareFile(QString path, QString mimeType, QString subject);
    // Writes the bytes to temporaryDirectory/fileName (replacing a file of that name, flushed to
    // disk, off the UI thread), then shares that file. fileName must be one plain name.
    QCoro::Task<void> shareBytes(QByteArray bytes, QString fileName, QString mimeType, QString subject);

    // A free text (tail number, plan name, city pair) as a file-name part: every run of
    // characters outside A-Z, a-z, 0-9, "." and "-" (underscores included) becomes one "_",
    // underscores at either end go, and an empty result is "export".
    static QString sanitizeFileName(const QString& text);

    const QString& temporaryDirectory() const { return m_temporaryDirectory; }

private:
    QString m_temporaryDirectory;
    std::unique_ptr<ShareSink> m_sink;
};

} // namespace qm
