#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace qm {

// Lets the owner of a transfer stop it from outside (cancel, shutdown); the transfer answers with
// `aborted` set at its next wake-up.
class TransferAbort {
public:
    void abort();
    bool isAborted() const { return m_aborted; }
    // Called by the transfer while it runs; abort() calls it once.
    void setOnAbort(std::function<void()> onAbort) { m_onAbort = std::move(onAbort); }

private:
    bool m_aborted = false;
    std::function<void()> m_onAbort;
};

// How one transfer ended.
struct FileTransferOutcome {
    int status = 0;            // HTTP status; 0 when none came
    qint64 received = 0;       // bytes now in the file
    qint64 total = 0;          // expected size of the whole file; 0 when the server announced none
    QByteArray sha256;         // lower-case hexadecimal digest of the file's bytes, when asked for
    bool aborted = false;      // stopped by the TransferAbort or by the listener
    bool ok() const { return !aborted && (status == 200 || status == 206); }
};

struct FileTransferRequest {
    QUrl url;
    QString filePath;
    // Bytes of the file already held: asked again with "Range: bytes=N-" and appended when the
    // server answers 206; a 200 answer starts the file over.
    qint64 resumeFrom = 0;
    bool computeSha256 = false;
    // Called on the caller's thread after each piece is written; false stops the transfer.
    std::function<bool(qint64 received, qint64 total)> onProgress;
    std::shared_ptr<TransferAbort> abort;
};

// Streams one GET into a file. The body is read in bounded pieces (the reply's buffer holds at
// most 1 MiB, so a slow disk holds the sender back instead of filling memory), and each piece is
// written and hashed on a worker thread, one piece at a time, so the caller's thread only moves
// buffers. A status other than 200/206 writes nothing and comes back in the outcome. A transport
// error throws NetworkException; an error of the file throws FileTransferError. Redirects are
// followed, at most 5.
QCoro::Task<FileTransferOutcome> transferToFile(QNetworkAccessManager& network, FileTransferRequest request);

class FileTransferError : public std::runtime_error {
public:
    explicit FileTransferError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

} // namespace qm
