#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;

namespace qm {

// Fetches map tiles over HTTP for every map view through one QNetworkAccessManager: at most a
// few requests per host at a time, the rest queued by priority (nearest the view's centre
// first), requests that are no longer wanted cancelled, and images decoded on a worker thread.
// UI thread only.
class TileNetwork : public QObject {
    Q_OBJECT
public:
    using Ticket = quint64;

    struct Request {
        QUrl url;
        QList<QPair<QByteArray, QByteArray>> headers;
        int timeoutMs = 10000;
    };

    struct Result {
        enum class Outcome {
            image,   // decoded image
            empty,   // the server answered without content (204 or an empty body)
            missing, // the server has no such tile (4xx): not worth asking again
            failed,  // network error, timeout, 5xx or bytes that are not an image: may pass
        };
        Outcome outcome = Outcome::failed;
        QImage image;
        int httpStatus = 0;
        QString error;
    };

    using Callback = std::function<void(const Result&)>;

    explicit TileNetwork(QObject* parent = nullptr, int maxRequestsPerHost = 6);
    ~TileNetwork() override;

    // Queues a request; lower priority values start first. The callback runs on this thread
    // unless the ticket was cancelled before.
    Ticket fetch(Request request, double priority, Callback done);
    // A queued request moves in the queue; a running one is unaffected.
    void setPriority(Ticket ticket, double priority);
    // Drops a queued request or aborts a running one; its callback is never called.
    void cancel(Ticket ticket);

    int maxRequestsPerHost() const { return m_maxPerHost; }
    int runningCount() const;
    int queuedCount() const;

private:
    struct Job;
    struct Host {
        std::vector<std::shared_ptr<Job>> queue;
        int running = 0;
    };

    void pump(const QString& host);
    void start(const std::shared_ptr<Job>& job);
    void finished(const std::shared_ptr<Job>& job);
    void deliver(const std::shared_ptr<Job>& job, const Result& result);

    QNetworkAccessManager* m_nam;
    int m_maxPerHost;
    Ticket m_nextTicket = 1;
    bool m_pumpScheduled = false;
    QHash<QString, Host> m_hosts;
    QHash<Ticket, std::shared_ptr<Job>> m_jobs;
};

} // namespace qm
