#include "platform/network/http_request.h"

#include "core/error/timeout_exception.h"
#include "platform/network/network_exception.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <coroutine>
#include <memory>
#include <utility>

namespace qm {

QByteArray HttpResponse::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

QString describeNetworkError(int networkError)
{
    // Qt's own error strings can embed the URL, which may carry ids; these texts never do.
    switch (static_cast<QNetworkReply::NetworkError>(networkError)) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("network error: connection refused");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("network error: connection closed by the server");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("network error: host not found");
    case QNetworkReply::TimeoutError:
        return QStringLiteral("network error: connection timed out");
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("network error: request cancelled");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("network error: TLS handshake failed");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return QStringLiteral("network error: network unavailable");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("network error: proxy failure");
    default:
        return QStringLiteral("network error: connection failed (code %1)").arg(networkError);
    }
}

void abortRequests(QNetworkAccessManager& network)
{
    // Aborting resumes the request's waiter at once, which may start or drop other replies.
    QList<QPointer<QNetworkReply>> replies;
    for (QNetworkReply* reply : network.findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly)) {
        replies.append(reply);
    }
    for (const QPointer<QNetworkReply>& reply : replies) {
        if (reply && reply->isRunning()) {
            reply->abort();
        }
    }
}

namespace {

bool isNoConnectionError(int networkError)
{
    switch (static_cast<QNetworkReply::NetworkError>(networkError)) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return true;
    default:
        return false;
    }
}

} // namespace

// Outside the anonymous namespace: it sits in a coroutine frame.
namespace detail {

// Waits for the reply's end. Qt can emit finished() twice for an aborted reply, and an awaiter
// that resumes on each emission would resume a coroutine that has already returned: this one
// resumes once. A reply deleted unfinished (its manager went away with its owner) resumes the
// waiter from the event loop, once its owner's destruction is over, with "request discarded":
// the request ends rather than waiting for ever, and the caller's guard (a QPointer, a flag of
// its owner's life) sees that the owner is gone.
class ReplyEnd {
public:
    explicit ReplyEnd(QPointer<QNetworkReply> reply) : m_reply(std::move(reply)) {}

    bool await_ready() const noexcept { return !m_reply || m_reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiter)
    {
        auto resumed = std::make_shared<bool>(false);
        QNetworkReply* reply = m_reply.data();
        QObject::connect(reply, &QNetworkReply::finished, reply, [waiter, resumed] {
            if (!std::exchange(*resumed, true)) {
                waiter.resume();
            }
        }, Qt::SingleShotConnection);
        QObject::connect(reply, &QObject::destroyed, QCoreApplication::instance(), [waiter, resumed] {
            if (*resumed) {
                return;
            }
            *resumed = true;
            QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        }, Qt::SingleShotConnection);
    }
    void await_resume() const noexcept {}

private:
    QPointer<QNetworkReply> m_reply;
};

} // namespace detail

QCoro::Task<HttpResponse> sendHttpRequest(QNetworkAccessManager& network, Clock& clock, QByteArray method,
                                          QNetworkRequest request, QByteArray body, qint64 timeoutMs,
                                          std::optional<qint64> connectTimeoutMs)
{
    QNetworkReply* raw = nullptr;
    if (method == "GET") {
        raw = network.get(request);
    } else if (method == "POST") {
        raw = network.post(request, body);
    } else if (method == "DELETE" && body.isEmpty()) {
        raw = network.deleteResource(request);
    } else {
        raw = network.sendCustomRequest(request, method, body);
    }
    QPointer<QNetworkReply> reply(raw);
    auto timedOut = std::make_shared<bool>(false);
    const Clock::TimerId timer = clock.schedule(timeoutMs, [reply, timedOut] {
        *timedOut = true;
        if (reply && reply->isRunning()) {
            reply->abort();
        }
    });
    auto connectTimedOut = std::make_shared<bool>(false);
    std::optional<Clock::TimerId> connectTimer;
    if (connectTimeoutMs && reply && reply->isRunning()) {
        connectTimer = clock.schedule(*connectTimeoutMs, [reply, connectTimedOut] {
            *connectTimedOut = true;
            if (reply && reply->isRunning()) {
                reply->abort();
            }
        });
        // Once the request is out a connection was made; from then on only the overall limit counts.
        QObject::connect(reply.data(), &QNetworkReply::requestSent, reply.data(),
            [&clock, id = *connectTimer, connectTimedOut] {
                if (!*connectTimedOut) {
                    clock.cancel(id);
                }
            });
    }
    if (reply && reply->isRunning()) {
        detail::ReplyEnd end(reply); // named: GCC 12 mishandles awaiter temporaries
        co_await end;
    }
    if (!*timedOut) {
        clock.cancel(timer);
    }
    if (connectTimer && !*connectTimedOut) {
        clock.cancel(*connectTimer);
    }
    if (!reply) {
        throw NetworkException(QStringLiteral("network error: request discarded"));
    }
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply.data(), [](QNetworkReply* r) { r->deleteLater(); });
    if (*timedOut) {
        throw TimeoutException(timeoutMs);
    }
    if (*connectTimedOut) {
        throw NetworkException(describeNetworkError(QNetworkReply::TimeoutError), true);
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        throw NetworkException(describeNetworkError(reply->error()), isNoConnectionError(reply->error()));
    }
    HttpResponse response;
    response.status = status.toInt();
    response.body = reply->readAll();
    response.headers = reply->rawHeaderPairs();
    co_return response;
}

} // namespace qm
