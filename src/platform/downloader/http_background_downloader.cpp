/*
 * Runs download tasks in the process and keeps their state in the task store, so that a later
 * process can pick them up. Each active task has a shared Run in m_runs and a coroutine that
 * downloads to a partial file, retries what may pass, and renames the file when it is whole.
 * Status changes go to the store first and then out as signals. The coroutine can outlive the
 * downloader, so it holds a shared alive flag and tests it after each wait before touching any
 * member.
 */
#include "platform/downloader/http_background_downloader.h"

#include "core/database/database.h"
#include "core/log/app_logger.h"
#include "core/utils/run_in_worker.h"
#include "platform/downloader/file_transfer.h"
#include "platform/network/network_exception.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QUuid>

#include <coroutine>
#include <filesystem>

namespace qm {

namespace {

const QString& downloaderLogSource()
{
    static const QString source = QStringLiteral("BackgroundDownloader");
    return source;
}

} // namespace

// Shared between m_runs, the coroutine working on the task and those waiting for it to end, so it
// outlives its entry in the map.
struct HttpBackgroundDownloader::Run {
    DownloaderTask task;
    std::shared_ptr<TransferAbort> abort = std::make_shared<TransferAbort>();
    // Kept apart from abort because a cancel can arrive between attempts, when no transfer is
    // there to report it.
    bool cancelled = false;
    bool finished = false;
    std::vector<std::coroutine_handle<>> waiters;

    // Wakes those waiting for the end of the run, from the event loop.
    void finish()
    {
        // Set before the waiters are taken, so that a later ended() passes straight through.
        // Resuming from the event loop keeps a waiter from running inside the coroutine that is
        // just finishing.
        finished = true;
        for (auto handle : std::exchange(waiters, {})) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        }
    }

    // The awaiter holds a plain pointer, so the caller must keep its own shared_ptr to the Run
    // across the wait.
    auto ended()
    {
        struct Awaiter {
            Run* run;
            bool await_ready() const { return run->finished; }
            void await_suspend(std::coroutine_handle<> handle) { run->waiters.push_back(handle); }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }
};

HttpBackgroundDownloader::HttpBackgroundDownloader(QString storePath, Clock& clock, qint64 retryDelayMs, QObject* parent)
    : BackgroundDownloader(parent), m_store(std::move(storePath)), m_clock(&clock), m_retryDelayMs(retryDelayMs),
      m_network(std::make_unique<QNetworkAccessManager>()), m_alive(std::make_shared<bool>(true))
{
}

HttpBackgroundDownloader::~HttpBackgroundDownloader()
{
    // Stop the transfers without touching their records or partial files: a later process
    // resumes them.
    *m_alive = false;
    // The flag above must be cleared first: abort() can resume run() at once, and run() must then
    // leave without using the object. The map is moved to a local so that the loop does not depend
    // on the member.
    auto runs = std::exchange(m_runs, {});
    for (auto& [id, run] : runs) {
        run->abort->abort();
    }
}

void HttpBackgroundDownloader::configure(const DownloaderConfig& config) { m_config = config; }

QString HttpBackgroundDownloader::newTaskId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Answers false for an empty id, an id already running or a store that fails; in those cases no
// file is touched and no signal is sent.
bool HttpBackgroundDownloader::enqueue(const DownloaderTask& task)
{
    if (task.taskId.isEmpty() || m_runs.contains(task.taskId)) {
        return false;
    }
    try {
        m_store.insert(DownloaderTaskRecord{task, DownloaderTaskStatus::enqueued, 0.0});
    } catch (const DatabaseError& e) {
        AppLogger::warning(downloaderLogSource(), QStringLiteral("Could not store task: ") + e.message());
        return false;
    }
    // A new task starts from zero, whereas resume() keeps the partial file and continues from its
    // size.
    QFile::remove(partPath(task.filePath()));
    auto run = std::make_shared<Run>();
    run->task = task;
    m_runs[task.taskId] = run;
    Q_EMIT statusUpdate(task.taskId, DownloaderTaskStatus::enqueued);
    // The returned task is dropped on purpose: a QCoro coroutine starts at once and carries on
    // without its handle. It therefore reports running before enqueue() returns.
    this->run(run);
    return true;
}

// A task already running counts as resumed. An unknown id, a final status or a failed read gives
// false. The number of retries starts afresh from the stored task.
bool HttpBackgroundDownloader::resume(const QString& taskId)
{
    if (m_runs.contains(taskId)) {
        return true;
    }
    std::optional<DownloaderTaskRecord> record;
    try {
        record = m_store.find(taskId);
    } catch (const DatabaseError&) {
        return false;
    }
    if (!record || isFinalDownloaderStatus(record->status)) {
        return false;
    }
    auto run = std::make_shared<Run>();
    run->task = record->task;
    m_runs[taskId] = run;
    this->run(run);
    return true;
}

QCoro::Task<bool> HttpBackgroundDownloader::cancelTaskWithId(QString taskId)
{
    const auto it = m_runs.find(taskId);
    if (it == m_runs.end()) {
        // A stored task that is not running (a restart stopped it) is cancelled in the store.
        std::optional<DownloaderTaskRecord> record;
        try {
            record = m_store.find(taskId);
        } catch (const DatabaseError&) {
        }
        // A failed read leaves record empty and so ends as false, like an unknown task.
        if (!record || isFinalDownloaderStatus(record->status)) {
            co_return false;
        }
        QFile::remove(partPath(record->task.filePath()));
        setStatus(taskId, DownloaderTaskStatus::canceled, 0.0);
        co_return true;
    }
    // Wait for the transfer to stop, so that a task started next for the same file never meets
    // this one's partial file.
    const std::shared_ptr<Run> run = it->second;
    // Set before abort(), which may carry the run to its next check at once. During a retry delay
    // there is no transfer to abort, and run() sees this flag only after the sleep, so the wait
    // below can last that long.
    run->cancelled = true;
    run->abort->abort();
    auto ending = run->ended();
    co_await ending;
    co_return true;
}

// Leaves out tasks with a final status. A failed read gives an empty list, the same as having no
// tasks.
std::vector<DownloaderTask> HttpBackgroundDownloader::allTasks() const
{
    std::vector<DownloaderTask> out;
    for (const DownloaderTaskRecord& r : allTaskRecords()) {
        if (!isFinalDownloaderStatus(r.status)) {
            out.push_back(r.task);
        }
    }
    return out;
}

std::vector<DownloaderTaskRecord> HttpBackgroundDownloader::allTaskRecords() const
{
    try {
        return m_store.all();
    } catch (const DatabaseError& e) {
        AppLogger::warning(downloaderLogSource(), QStringLiteral("Could not read tasks: ") + e.message());
        return {};
    }
}

// Removes the stored record only; files and a run in progress are left as they are.
void HttpBackgroundDownloader::deleteRecord(const QString& taskId)
{
    try {
        m_store.remove(taskId);
    } catch (const DatabaseError& e) {
        AppLogger::warning(downloaderLogSource(), QStringLiteral("Could not delete task record: ") + e.message());
    }
}

// A store failure is logged and the signal still goes out, so listeners follow the live state even
// when the record lags behind.
void HttpBackgroundDownloader::setStatus(const QString& taskId, DownloaderTaskStatus status, double progress)
{
    try {
        m_store.updateStatus(taskId, status, progress);
    } catch (const DatabaseError& e) {
        AppLogger::warning(downloaderLogSource(), QStringLiteral("Could not store task status: ") + e.message());
    }
    Q_EMIT statusUpdate(taskId, status);
}

// Writes the configured text to the debug log. A status without a text of its own, such as
// canceled, or one whose title and body are both empty, produces nothing.
void HttpBackgroundDownloader::notify(const DownloaderTask& task, DownloaderTaskStatus status)
{
    const DownloaderNotification* n = nullptr;
    switch (status) {
    case DownloaderTaskStatus::running: n = &m_config.running; break;
    case DownloaderTaskStatus::complete: n = &m_config.complete; break;
    case DownloaderTaskStatus::failed:
    case DownloaderTaskStatus::notFound: n = &m_config.error; break;
    case DownloaderTaskStatus::paused: n = &m_config.paused; break;
    default: return;
    }
    if (n->title.isEmpty() && n->body.isEmpty()) {
        return;
    }
    // Takes the text by value so that the configured template stays intact: "{displayName} ready"
    // with the name "Map" gives "Map ready".
    auto fill = [&](QString text) { return text.replace(QStringLiteral("{displayName}"), task.displayName); };
    AppLogger::debug(downloaderLogSource(), QStringLiteral("Notification: ") + fill(n->title) + QStringLiteral(" - ") + fill(n->body));
}

QCoro::Task<void> HttpBackgroundDownloader::run(std::shared_ptr<Run> run)
{
    // A copy of the pointer, readable after the downloader is gone, when m_alive itself no longer
    // exists.
    const std::shared_ptr<bool> alive = m_alive;
    const DownloaderTask task = run->task;
    const QString part = partPath(task.filePath());
    int retriesLeft = task.retries;
    // Starts below zero so that the first report passes the 0.01 step. It is kept across attempts,
    // so a retry that begins again from zero stays silent until it passes the earlier mark.
    double lastProgress = -1.0;
    setStatus(task.taskId, DownloaderTaskStatus::running, 0.0);
    notify(task, DownloaderTaskStatus::running);

    std::optional<DownloaderTaskStatus> outcome;
    while (!outcome) {
        FileTransferRequest request;
        request.url = QUrl(task.url);
        request.filePath = part;
        // Measured anew for each attempt, so a retry continues after the bytes that the last one
        // left.
        request.resumeFrom = QFileInfo(part).exists() ? QFileInfo(part).size() : 0;
        request.abort = run->abort;
        request.onProgress = [this, alive, taskId = task.taskId, &lastProgress](qint64 received, qint64 total) {
            if (*alive && total > 0) {
                const double progress = static_cast<double>(received) / static_cast<double>(total);
                // After 0.50 a progress of 0.505 is held back and 0.52 is sent. The last piece is
                // reported whatever the step.
                if (progress - lastProgress >= 0.01 || received == total) {
                    lastProgress = progress;
                    Q_EMIT progressUpdate(taskId, progress);
                }
            }
            return true;
        };
        bool retryable = false;
        QString error;
        try {
            auto transfer = transferToFile(*m_network, request);
            const FileTransferOutcome result = co_await std::move(transfer);
            if (!*alive) {
                run->finish();
                co_return;
            }
            // The destructor's abort has already returned above and onProgress does not stop a
            // transfer, so what remains is a cancel.
            if (result.aborted) {
                outcome = DownloaderTaskStatus::canceled;
            } else if (result.ok()) {
                std::error_code ec;
                std::filesystem::rename(part.toStdString(), task.filePath().toStdString(), ec);
                if (ec) {
                    // Neither outcome nor retryable is set here, so a failed move ends the task as
                    // failed without another attempt.
                    error = QStringLiteral("Could not move the download into place: ") + QString::fromStdString(ec.message());
                } else {
                    outcome = DownloaderTaskStatus::complete;
                }
            } else if (result.status == 404) {
                outcome = DownloaderTaskStatus::notFound;
            } else {
                error = QStringLiteral("HTTP status ") + QString::number(result.status);
                // A 503 is tried again, while a 403 fails at once.
                retryable = result.status >= 500 || result.status == 416;
                if (result.status == 416) {
                    // The held bytes do not fit the file on the host any more: start over.
                    QFile::remove(part);
                }
            }
        } catch (const NetworkException& e) {
            if (!*alive) {
                run->finish();
                co_return;
            }
            error = e.message();
            // The partial file stays, so the next attempt asks only for the rest. Other
            // exceptions, such as a file that cannot be written, are not retried.
            retryable = true;
        } catch (const std::exception& e) {
            if (!*alive) {
                run->finish();
                co_return;
            }
            error = QString::fromUtf8(e.what());
        }
        if (outcome) {
            break;
        }
        if (run->cancelled) {
            outcome = DownloaderTaskStatus::canceled;
            break;
        }
        AppLogger::debug(downloaderLogSource(), QStringLiteral("Task ") + task.displayName + QStringLiteral(" failed: ") + error);
        // With retries at 2 there are at most three attempts.
        if (retryable && retriesLeft > 0) {
            --retriesLeft;
            setStatus(task.taskId, DownloaderTaskStatus::waitingToRetry, 0.0);
            co_await m_clock->sleep(m_retryDelayMs);
            if (!*alive) {
                run->finish();
                co_return;
            }
            if (run->cancelled) {
                outcome = DownloaderTaskStatus::canceled;
                break;
            }
            setStatus(task.taskId, DownloaderTaskStatus::running, 0.0);
            continue;
        }
        outcome = DownloaderTaskStatus::failed;
    }
    if (*outcome != DownloaderTaskStatus::complete) {
        // A failed or cancelled transfer leaves nothing half-written behind; a large file is
        // unlinked on a worker.
        auto removal = [part] { QFile::remove(part); };
        auto removing = runInWorker(std::move(removal));
        co_await std::move(removing);
        if (!*alive) {
            run->finish();
            co_return;
        }
    }
    // Erased before the signal, so that a listener may enqueue the same id again from its handler.
    m_runs.erase(task.taskId);
    setStatus(task.taskId, *outcome, *outcome == DownloaderTaskStatus::complete ? 1.0 : 0.0);
    notify(task, *outcome);
    // Comes last, so that a waiting cancel resumes with the map, the record and the partial file
    // settled. The early returns call it too, or that cancel would wait for ever.
    run->finish();
}

} // namespace qm
