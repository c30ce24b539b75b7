/*
 * Streams an HTTP GET into a file from a single coroutine. The coroutine sleeps until the reply
 * signals data, its end or its destruction, takes one piece off the network on the caller's
 * thread, then awaits a worker that writes and hashes it before asking for more. The file is
 * opened only once a 200 or 206 status is known, and is synced and closed when the loop ends
 * without an exception. A stop from outside sets a flag and aborts the reply, whose signal wakes
 * the coroutine to notice the flag.
 */
#include "platform/downloader/file_transfer.h"

#include "platform/downloader/gunzip_file.h"

#include "core/utils/run_in_worker.h"
#include "platform/network/http_request.h"
#include "platform/network/network_exception.h"

#include <QCryptographicHash>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <coroutine>

namespace qm {

// The flag is set before the callback runs, because aborting the reply can emit finished and
// resume the transfer inside this call, where it must already read as aborted. The callback is
// moved out first, so the transfer can clear m_onAbort on its way out without destroying the
// function being executed.
void TransferAbort::abort()
{
    if (m_aborted) {
        return;
    }
    m_aborted = true;
    if (auto onAbort = std::exchange(m_onAbort, {})) {
        onAbort();
    }
}

namespace {

// Serves both as the limit of the reply's buffer and as the largest piece handed to the worker.
constexpr qint64 kTransferReadBuffer = 1024 * 1024;

// The file and the running digest; touched by one worker call at a time, in order.
struct TransferFileSink {
    std::unique_ptr<QFile> file;
    std::unique_ptr<QCryptographicHash> hash;
    QString error;

    // With append the bytes already held stay; otherwise an existing file is emptied. Without
    // withHash, hash stays null, which write() and close() test for.
    void open(const QString& path, bool append, bool withHash)
    {
        file = std::make_unique<QFile>(path);
        const QIODevice::OpenMode mode = append ? (QIODevice::WriteOnly | QIODevice::Append) : (QIODevice::WriteOnly | QIODevice::Truncate);
        if (!file->open(mode)) {
            throw FileTransferError(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + file->errorString());
        }
        if (withHash) {
            hash = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
            if (append) {
                // A resumed file's digest covers the bytes held from before.
                QFile held(path);
                // Read through a second handle, because file is open for writing only.
                if (!held.open(QIODevice::ReadOnly)) {
                    throw FileTransferError(QStringLiteral("Cannot read ") + path);
                }
                hash->addData(&held);
            }
        }
    }
    void write(const QByteArray& piece)
    {
        // A short count is a failure too, so the digest takes in only pieces the file accepted
        // whole.
        if (file->write(piece) != piece.size()) {
            throw FileTransferError(QStringLiteral("Cannot write ") + file->fileName() + QStringLiteral(": ") + file->errorString());
        }
        if (hash) {
            hash->addData(piece);
        }
    }
    QByteArray close()
    {
        // Synced here on the worker, so that a later synced write on the UI thread does not wait for
        // this file to reach the disk, and a resumed transfer finds the bytes it counts on.
        if (!file->flush() || !syncFileToDisk(*file)) {
            throw FileTransferError(QStringLiteral("Cannot write ") + file->fileName() + QStringLiteral(": ") + file->errorString());
        }
        file->close();
        return hash ? hash->result().toHex() : QByteArray();
    }
};

// Wakes the transfer whenever the reply has something for it: data, its end, or an abort.
class ReplyWaker {
public:
    explicit ReplyWaker(QNetworkReply* reply) : m_reply(reply)
    {
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [this] { wake(); });
        QObject::connect(reply, &QNetworkReply::finished, reply, [this] { wake(); });
        // The manager deletes its replies when it goes; the transfer must hear of it to end.
        m_destroyed = QObject::connect(reply, &QObject::destroyed, [this] { wake(); });
    }
    ~ReplyWaker()
    {
        QObject::disconnect(m_destroyed);
        if (m_reply) {
            QObject::disconnect(m_reply, nullptr, m_reply, nullptr);
        }
    }

    auto next()
    {
        struct Awaiter {
            ReplyWaker* waker;
            bool await_ready() const
            {
                // Looks at the reply's present state, since a signal that fired while the transfer
                // was awaiting a worker found no handle and woke nobody. A destroyed reply counts
                // as ready too, or the transfer would wait for a signal that can no longer come.
                return !waker->m_reply || waker->m_reply->bytesAvailable() > 0 || waker->m_reply->isFinished();
            }
            void await_suspend(std::coroutine_handle<> handle) { waker->m_handle = handle; }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }

    void wake()
    {
        // The handle is cleared before resuming, because the coroutine may suspend again inside
        // resume() and store a new one.
        if (auto handle = std::exchange(m_handle, {})) {
            handle.resume();
        }
    }

private:
    QPointer<QNetworkReply> m_reply;
    std::coroutine_handle<> m_handle;
    QMetaObject::Connection m_destroyed;
};

} // namespace

QCoro::Task<FileTransferOutcome> transferToFile(QNetworkAccessManager& network, FileTransferRequest request)
{
    QNetworkRequest httpRequest(request.url);
    httpRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    httpRequest.setMaximumRedirectsAllowed(5);
    if (request.resumeFrom > 0) {
        httpRequest.setRawHeader("Range", "bytes=" + QByteArray::number(request.resumeFrom) + '-');
    }
    // The manager may go first (its owner shut down mid-transfer); the reply is only touched
    // through this guard once the transfer has been told to stop.
    QPointer<QNetworkReply> reply(network.get(httpRequest));
    // Runs on each way out of the coroutine. Signals are cut before abort() so that its finished
    // signal wakes nobody, and deletion is deferred because the coroutine may be running inside
    // one of the reply's own signals.
    struct ReplyCleanup {
        QPointer<QNetworkReply>& reply;
        ~ReplyCleanup()
        {
            if (reply) {
                reply->disconnect();
                if (reply->isRunning()) {
                    reply->abort();
                }
                reply->deleteLater();
            }
        }
    } cleanup{reply};
    reply->setReadBufferSize(kTransferReadBuffer);
    ReplyWaker waker(reply.data());
    QPointer<QNetworkReply> guard(reply);
    if (request.abort) {
        request.abort->setOnAbort([guard] {
            if (guard) {
                guard->abort();
            }
        });
    }
    // Needed on the normal and the throwing exit alike, as the caller may use the same
    // TransferAbort for a further attempt.
    auto stopListening = [&] {
        if (request.abort) {
            request.abort->setOnAbort({});
        }
    };

    FileTransferOutcome outcome;
    auto sink = std::make_shared<TransferFileSink>();
    bool opened = false;
    try {
        while (true) {
            if (request.abort && request.abort->isAborted()) {
                outcome.aborted = true;
                break;
            }
            auto woken = waker.next();
            co_await woken;
            // Tested before the reply itself, so that a stop which also destroyed the reply ends
            // as aborted and not as a network error.
            if (request.abort && request.abort->isAborted()) {
                outcome.aborted = true;
                break;
            }
            if (!reply) {
                throw NetworkException(describeNetworkError(QNetworkReply::OperationCanceledError));
            }
            if (!opened) {
                const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                if (!status.isValid()) {
                    if (reply->isFinished()) {
                        throw NetworkException(describeNetworkError(reply->error()));
                    }
                    continue;
                }
                outcome.status = status.toInt();
                // Leaving here keeps opened false, so a partial file from an earlier attempt is
                // not touched.
                if (outcome.status != 200 && outcome.status != 206) {
                    break;
                }
                const bool append = outcome.status == 206 && request.resumeFrom > 0;
                // Content-Length of a 206 covers only the part sent: with 300 bytes held and a
                // length of 700 the total is 1000. A 200 counts from 0, and a missing header reads
                // as 0, which leaves the total unknown.
                const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
                outcome.received = append ? request.resumeFrom : 0;
                outcome.total = length > 0 ? outcome.received + length : 0;
                // The worker calls share ownership of the sink, so it stays alive for as long as
                // one of them may use it.
                auto openFile = [sink, path = request.filePath, append, withHash = request.computeSha256] {
                    sink->open(path, append, withHash);
                };
                auto openTask = runInWorker(std::move(openFile));
                co_await std::move(openTask);
                opened = true;
                if (request.abort && request.abort->isAborted()) {
                    outcome.aborted = true;
                    break;
                }
            }
            const QByteArray piece = reply->read(kTransferReadBuffer);
            if (!piece.isEmpty()) {
                auto writePiece = [sink, piece] { sink->write(piece); };
                auto writeTask = runInWorker(std::move(writePiece));
                co_await std::move(writeTask);
                outcome.received += piece.size();
                if (request.abort && request.abort->isAborted()) {
                    outcome.aborted = true;
                    break;
                }
                if (request.onProgress && !request.onProgress(outcome.received, outcome.total)) {
                    outcome.aborted = true;
                    break;
                }
                continue;
            }
            // A finished reply can still hold buffered bytes, so the end is accepted only after a
            // read came back empty. The error is looked at just here, which means that bytes
            // received before a broken connection are written first and can be resumed from.
            if (reply->isFinished() && reply->bytesAvailable() == 0) {
                if (reply->error() != QNetworkReply::NoError) {
                    throw NetworkException(describeNetworkError(reply->error()));
                }
                break;
            }
        }
        // An aborted transfer that had opened its file comes through here as well, so its partial
        // bytes are synced too.
        if (opened) {
            auto closeFile = [sink] { return sink->close(); };
            auto closeTask = runInWorker(std::move(closeFile));
            outcome.sha256 = co_await std::move(closeTask);
        }
    } catch (...) {
        stopListening();
        throw;
    }
    stopListening();
    co_return outcome;
}

} // namespace qm
