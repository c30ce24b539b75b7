/*
 * Runs each tile request as a job: fetch() queues it under its host, pump() starts jobs while the
 * host has free slots, finished() sorts the answer and deliver() calls back. m_jobs holds the
 * owning reference while a job runs or decodes, and the lambdas hold weak ones, so taking a job
 * out of m_jobs is enough to silence late results. A slot covers only the transfer: it is given
 * back before decoding starts.
 */
#include "platform/map/tile_network.h"

#include "platform/map/tile_decoder.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace qm {

struct TileNetwork::Job {
    Ticket ticket = 0;
    QString host;
    Request request;
    double priority = 0.0;
    Callback done;
    QNetworkReply* reply = nullptr;
    bool running = false;
};

namespace {

// Scheme and port are part of the key, so http and https on one host name have separate queues and
// limits.
QString hostKey(const QUrl& url) { return url.scheme() + QStringLiteral("://") + url.host() + QLatin1Char(':') + QString::number(url.port()); }

} // namespace

TileNetwork::TileNetwork(QObject* parent, int maxRequestsPerHost)
    : QObject(parent), m_nam(new QNetworkAccessManager(this)), m_maxPerHost(std::max(1, maxRequestsPerHost))
{
    m_nam->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

TileNetwork::~TileNetwork()
{
    // Callbacks must not run while the scheduler goes away.
    for (const auto& job : std::as_const(m_jobs)) {
        job->done = nullptr;
        if (job->reply) {
            // abort() emits finished() synchronously, so the connection has to go first.
            job->reply->disconnect(this);
            job->reply->abort();
        }
    }
}

TileNetwork::Ticket TileNetwork::fetch(Request request, double priority, Callback done)
{
    auto job = std::make_shared<Job>();
    // Tickets start at 1, so 0 never names a request.
    job->ticket = m_nextTicket++;
    job->host = hostKey(request.url);
    job->request = std::move(request);
    job->priority = priority;
    job->done = std::move(done);
    m_jobs.insert(job->ticket, job);
    m_hosts[job->host].queue.push_back(job);
    pump(job->host);
    return job->ticket;
}

void TileNetwork::setPriority(Ticket ticket, double priority)
{
    // The queue is not kept sorted: pump() compares priorities when a slot is free, so storing the
    // new value is enough. An unknown or finished ticket is ignored.
    if (auto job = m_jobs.value(ticket)) {
        job->priority = priority;
    }
}

void TileNetwork::cancel(Ticket ticket)
{
    auto job = m_jobs.take(ticket);
    if (!job) {
        return;
    }
    job->done = nullptr;
    Host& host = m_hosts[job->host];
    if (job->running) {
        // A null reply means finished() has already lowered the host's count; lowering it again
        // here would let too many requests run.
        if (job->reply) {
            QNetworkReply* reply = job->reply;
            job->reply = nullptr;
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
            --host.running;
        }
        // A job past its reply (decoding) still holds its slot's release in finished().
    } else {
        std::erase(host.queue, job);
    }
    // The freed slot is filled on the next turn of the event loop: a camera move cancels many
    // requests in a row, and none of the others should start in between.
    if (!m_pumpScheduled) {
        m_pumpScheduled = true;
        QTimer::singleShot(0, this, [this] {
            m_pumpScheduled = false;
            // A copy of the keys, so the loop does not iterate over m_hosts while pump() works on
            // it.
            const auto hosts = m_hosts.keys();
            for (const QString& host : hosts) {
                pump(host);
            }
        });
    }
}

int TileNetwork::runningCount() const
{
    int n = 0;
    for (const Host& h : m_hosts) n += h.running;
    return n;
}

int TileNetwork::queuedCount() const
{
    int n = 0;
    for (const Host& h : m_hosts) n += static_cast<int>(h.queue.size());
    return n;
}

void TileNetwork::pump(const QString& hostName)
{
    Host& host = m_hosts[hostName];
    while (host.running < m_maxPerHost && !host.queue.empty()) {
        auto best = host.queue.begin();
        for (auto it = host.queue.begin(); it != host.queue.end(); ++it) {
            // Strictly less, so among equal priorities the one queued first wins. With a limit of
            // 6 and 4 running, the two lowest values start and the rest wait.
            if ((*it)->priority < (*best)->priority) {
                best = it;
            }
        }
        // The pointer is copied before the erase, which invalidates the iterator.
        auto job = *best;
        host.queue.erase(best);
        ++host.running;
        start(job);
    }
}

void TileNetwork::start(const std::shared_ptr<Job>& job)
{
    QNetworkRequest request(job->request.url);
    for (const auto& [name, value] : job->request.headers) {
        request.setRawHeader(name, value);
    }
    // Qt aborts the transfer when no data moves for this long; that too ends in finished(), as a
    // reply with an error.
    request.setTransferTimeout(job->request.timeoutMs);
    job->running = true;
    job->reply = m_nam->get(request);
    std::weak_ptr<Job> weak = job;
    connect(job->reply, &QNetworkReply::finished, this, [this, weak] {
        if (auto j = weak.lock()) {
            finished(j);
        }
    });
}

void TileNetwork::finished(const std::shared_ptr<Job>& job)
{
    QNetworkReply* reply = job->reply;
    job->reply = nullptr;
    if (!reply) {
        return;
    }
    reply->deleteLater();
    --m_hosts[job->host].running;

    Result result;
    result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reply that never connected is not open: reading it would only warn.
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    const int status = result.httpStatus;
    // Tested before reply->error(), because Qt reports a 404 as an error as well and it would then
    // count as worth retrying. 408 and 429 are left to the next branch as passing failures: 404
    // gives missing, 429 and 503 give failed.
    if (status >= 400 && status < 500 && status != 408 && status != 429) {
        result.outcome = Result::Outcome::missing;
        result.error = QStringLiteral("HTTP %1").arg(status);
    } else if (reply->error() != QNetworkReply::NoError || status >= 300 || status == 0) {
        result.outcome = Result::Outcome::failed;
        result.error = status >= 300 ? QStringLiteral("HTTP %1").arg(status) : reply->errorString();
    } else if (status == 204 || body.isEmpty()) {
        result.outcome = Result::Outcome::empty;
    } else {
        // Decoding runs on a worker; the slot is free again already.
        std::weak_ptr<Job> weak = job;
        // The job stays in m_jobs while decoding, so cancel() still finds it; it then drops the
        // last owner and the lock below fails.
        QCoro::connect(TileDecoder::decodeAsync(body), this, [this, weak, decoding = result](QImage image) {
            auto j = weak.lock();
            if (!j) {
                return;
            }
            Result result = decoding;
            result.image = std::move(image);
            if (result.image.isNull()) {
                result.outcome = Result::Outcome::failed;
                result.error = QStringLiteral("not an image");
            } else {
                result.outcome = Result::Outcome::image;
            }
            deliver(j, result);
        });
        // Starts the next download now instead of waiting for the decoder.
        pump(job->host);
        return;
    }
    deliver(job, result);
    pump(job->host);
}

void TileNetwork::deliver(const std::shared_ptr<Job>& job, const Result& result)
{
    // Removed before the callback runs, so a callback that cancels this ticket finds nothing, and
    // one that fetches the tile again gets a job of its own.
    m_jobs.remove(job->ticket);
    if (auto done = std::move(job->done)) {
        done(result);
    }
}

} // namespace qm
