#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <deque>
#include <functional>
#include <map>
#include <vector>

class QTcpSocket;

namespace qm::test {

// A scripted HTTP/1.1 server on 127.0.0.1 for tests of the clients of the hosted services.
// Routes are matched by method and path (query excluded; a path ending in "*" matches the prefix).
// Each route answers from its script in order and repeats the last answer. Unmatched requests get
// 404. Every request is recorded.
class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QString path;   // without the query
        QUrl url;       // path and query as sent
        QMap<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;
        QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
    };

    struct Response {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        int delayMs = 0;
        bool dropConnection = false; // close the connection without answering
        bool held = false;           // kept back until releaseHeld(), however long that takes
        // When set, only this many bytes of the body follow the headers (which announce the whole
        // body); the connection then stays open and silent, like a transfer stalled mid-body.
        qint64 stallAfterBytes = -1;

        static Response json(const QByteArray& body, int status = 200);
        static Response text(const QByteArray& body, int status = 200);
        static Response dropped();
    };

    using Handler = std::function<Response(const Request&)>;

    explicit FakeHttpServer(QObject* parent = nullptr);
    ~FakeHttpServer() override;

    // Starts listening on a free port of 127.0.0.1, or on the given one (to come back after
    // stop() at the same address). Returns false when it could not.
    bool start(quint16 port = 0);
    void stop();
    quint16 port() const;
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;

    // Scripts a route: each request takes the next response; the last one repeats.
    void on(const QByteArray& method, const QString& path, std::vector<Response> script);
    void on(const QByteArray& method, const QString& path, Response response) { on(method, path, std::vector<Response>{std::move(response)}); }
    // A route whose answer is computed from the request.
    void onRequest(const QByteArray& method, const QString& path, Handler handler);
    void clearRoutes();

    const std::vector<Request>& requests() const { return m_requests; }
    std::vector<Request> requestsTo(const QString& path) const;
    int requestCount(const QString& path) const { return static_cast<int>(requestsTo(path).size()); }
    void clearRequests() { m_requests.clear(); }
    // Sends the held answers; returns how many there were.
    int releaseHeld();
    // Runs the event loop until no request has arrived for quietMs: the client's chains of calls
    // (an answer that starts the next request) have run out, so nothing is left waiting at teardown.
    void waitUntilQuiet(int quietMs = 250);

Q_SIGNALS:
    void requestReceived();

private:
    struct Route {
        QByteArray method;
        QString path;
        std::deque<Response> script;
        Handler handler;
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Request& request);
    Route* match(const Request& request);

    QTcpServer m_server;
    std::vector<Route> m_routes;
    std::vector<Request> m_requests;
    std::map<QTcpSocket*, QByteArray> m_buffers;
    std::vector<std::function<void()>> m_held;
    QElapsedTimer m_sinceLastRequest;
};

} // namespace qm::test
