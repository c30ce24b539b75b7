#include "support/fake_http_server.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

namespace qm::test {

FakeHttpServer::Response FakeHttpServer::Response::json(const QByteArray& body, int status)
{
    Response r;
    r.status = status;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return r;
}

FakeHttpServer::Response FakeHttpServer::Response::text(const QByteArray& body, int status)
{
    Response r;
    r.status = status;
    r.body = body;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/plain")));
    return r;
}

FakeHttpServer::Response FakeHttpServer::Response::dropped()
{
    Response r;
    r.dropConnection = true;
    return r;
}

FakeHttpServer::FakeHttpServer(QObject* parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeHttpServer::onNewConnection);
}

FakeHttpServer::~FakeHttpServer() { stop(); }

bool FakeHttpServer::start(quint16 port) { return m_server.listen(QHostAddress::LocalHost, port); }

void FakeHttpServer::stop()
{
    m_server.close();
    for (auto& [socket, buffer] : m_buffers) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    m_buffers.clear();
}

quint16 FakeHttpServer::port() const { return m_server.serverPort(); }

QString FakeHttpServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

void FakeHttpServer::on(const QByteArray& method, const QString& path, std::vector<Response> script)
{
    std::erase_if(m_routes, [&](const Route& r) { return r.method == method && r.path == path; });
    m_routes.push_back(Route{method, path, std::deque<Response>(script.begin(), script.end()), {}});
}

void FakeHttpServer::onRequest(const QByteArray& method, const QString& path, Handler handler)
{
    std::erase_if(m_routes, [&](const Route& r) { return r.method == method && r.path == path; });
    m_routes.push_back(Route{method, path, {}, std::move(handler)});
}

void FakeHttpServer::clearRoutes() { m_routes.clear(); }

std::vector<FakeHttpServer::Request> FakeHttpServer::requestsTo(const QString& path) const
{
    std::vector<Request> out;
    for (const auto& r : m_requests) {
        if (r.path == path) {
            out.push_back(r);
        }
    }
    return out;
}

void FakeHttpServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        m_buffers[socket] = {};
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.erase(socket);
            socket->deleteLater();
        });
    }
}

void FakeHttpServer::onReadyRead(QTcpSocket* socket)
{
    auto it = m_buffers.find(socket);
    if (it == m_buffers.end()) {
        return;
    }
    QByteArray& buffer = it->second;
    buffer += socket->readAll();
    // Several requests may arrive on one kept-alive connection.
    while (true) {
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            return;
        }
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Request request;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.url = QUrl(QString::fromUtf8(requestLine.value(1)));
        request.path = request.url.path();
        qsizetype contentLength = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const int colon = line.indexOf(':');
            if (colon <= 0) {
                continue;
            }
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.insert(name, value);
            if (name == "content-length") {
                contentLength = value.toLongLong();
            }
        }
        if (buffer.size() < headerEnd + 4 + contentLength) {
            return;
        }
        request.body = buffer.mid(headerEnd + 4, contentLength);
        buffer.remove(0, headerEnd + 4 + contentLength);
        m_requests.push_back(request);
        m_sinceLastRequest.start();
        Q_EMIT requestReceived();
        answer(socket, request);
        if (!m_buffers.contains(socket)) {
            return;
        }
    }
}

FakeHttpServer::Route* FakeHttpServer::match(const Request& request)
{
    for (auto& route : m_routes) {
        if (route.method != request.method) {
            continue;
        }
        if (route.path.endsWith(QLatin1Char('*'))) {
            if (request.path.startsWith(route.path.chopped(1))) {
                return &route;
            }
        } else if (route.path == request.path) {
            return &route;
        }
    }
    return nullptr;
}

void FakeHttpServer::answer(QTcpSocket* socket, const Request& request)
{
    Response response = Response::text("not found", 404);
    if (Route* route = match(request)) {
        if (route->handler) {
            response = route->handler(request);
        } else if (!route->script.empty()) {
            response = route->script.front();
            if (route->script.size() > 1) {
                route->script.pop_front();
            }
        }
    }
    QPointer<QTcpSocket> guard(socket);
    auto send = [this, guard, response] {
        if (!guard) {
            return;
        }
        if (response.dropConnection) {
            m_buffers.erase(guard.data());
            guard->abort();
            guard->deleteLater();
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
        for (const auto& [name, value] : response.headers) {
            out += name + ": " + value + "\r\n";
        }
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        out += "Connection: keep-alive\r\n\r\n";
        out += response.stallAfterBytes >= 0 ? response.body.left(response.stallAfterBytes) : response.body;
        guard->write(out);
        guard->flush();
    };
    if (response.held) {
        m_held.push_back(send);
    } else if (response.delayMs > 0) {
        QTimer::singleShot(response.delayMs, this, send);
    } else {
        send();
    }
}

void FakeHttpServer::waitUntilQuiet(int quietMs)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < quietMs || (m_sinceLastRequest.isValid() && m_sinceLastRequest.elapsed() < quietMs)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

int FakeHttpServer::releaseHeld()
{
    auto held = std::exchange(m_held, {});
    for (const auto& send : held) {
        send();
    }
    return static_cast<int>(held.size());
}

} // namespace qm::test
