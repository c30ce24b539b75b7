#include "server/service_host.h"

#include <httplib.h>

#include <QFile>
#include <QUrl>

#include <chrono>
#include <exception>

namespace qm::services {
namespace {

// Every path and method reaches the handler, which answers what it does not serve itself.
const char* const kAnyPath = R"([\s\S]*)";
constexpr qint64 kFileChunk = 64 * 1024;

std::string toStd(const QByteArray& bytes) { return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())); }

QByteArray fromStd(const std::string& text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

HttpRequest convert(const httplib::Request& in)
{
    HttpRequest request = ServiceHost::requestFrom(fromStd(in.method), fromStd(in.target), fromStd(in.body));
    for (const auto& [name, value] : in.headers) {
        request.headers.append({fromStd(name).toLower(), fromStd(value)});
    }
    return request;
}

// The library compresses a body of the bare JSON type for any client that accepts gzip, which
// costs some 5 ms a call and gains nothing over loopback; it leaves the type with its charset alone.
std::string wireContentType(const QByteArray& contentType)
{
    return contentType == "application/json" ? std::string("application/json; charset=utf-8") : toStd(contentType);
}

void write(const HostReply& out, httplib::Response& response)
{
    response.status = out.reply.status;
    for (const auto& [name, value] : out.reply.headers) {
        response.set_header(toStd(name), toStd(value));
    }
    if (out.file) {
        auto file = std::make_shared<QFile>(out.file->path);
        if (!file->open(QIODevice::ReadOnly)) {
            response.status = 404;
            return;
        }
        response.set_content_provider(static_cast<std::size_t>(out.file->size), toStd(out.reply.contentType),
            [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                if (!file->seek(static_cast<qint64>(offset))) {
                    return false;
                }
                qint64 left = static_cast<qint64>(length);
                while (left > 0) {
                    const QByteArray chunk = file->read(std::min(left, kFileChunk));
                    if (chunk.isEmpty() || !sink.write(chunk.constData(), static_cast<std::size_t>(chunk.size()))) {
                        return false;
                    }
                    left -= chunk.size();
                }
                return true;
            });
        return;
    }
    if (!out.reply.body.isEmpty()) {
        response.set_content(toStd(out.reply.body), wireContentType(out.reply.contentType).c_str());
    }
}

} // namespace

ServiceHost::ServiceHost(QString name, Handler handler, ErrorShape errorShape, Limits limits)
    : m_name(std::move(name)), m_handler(std::move(handler)), m_errorShape(std::move(errorShape)), m_limits(limits),
      m_server(std::make_unique<httplib::Server>())
{
    m_server->set_payload_max_length(static_cast<std::size_t>(m_limits.maxBodyBytes));
    m_server->set_read_timeout(m_limits.readTimeoutSeconds, 0);
    m_server->set_write_timeout(m_limits.readTimeoutSeconds, 0);
    m_server->set_keep_alive_timeout(5);
    m_server->set_keep_alive_max_count(1000);
    // A reply goes out as headers and body in separate writes; without this, a kept-alive
    // connection waits on the peer's delayed acknowledgement (some 40 ms) for every reply.
    m_server->set_tcp_nodelay(true);
    const auto serve = [this](const httplib::Request& in, httplib::Response& out) { write(dispatch(convert(in)), out); };
    m_server->Get(kAnyPath, serve);
    m_server->Post(kAnyPath, serve);
    m_server->Put(kAnyPath, serve);
    m_server->Patch(kAnyPath, serve);
    m_server->Delete(kAnyPath, serve);
    m_server->Options(kAnyPath, serve);
    // Refusals the library makes itself (a body over the bound, an unreadable request) get the
    // service's error body; the handlers' own answers pass unchanged.
    m_server->set_error_handler(httplib::Server::HandlerWithResponse([this](const httplib::Request&, httplib::Response& response) {
        if (!response.body.empty() || response.has_header("Content-Length") || !m_errorShape) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        if (response.status != 413 && response.status != 400 && response.status != 414 && response.status != 431) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        const QString message = response.status == 413 ? QStringLiteral("The request body is too large")
                                                        : QStringLiteral("The request could not be read");
        const ServiceReply reply = m_errorShape(response.status, message);
        response.set_content(toStd(reply.body), toStd(reply.contentType).c_str());
        return httplib::Server::HandlerResponse::Handled;
    }));
}

ServiceHost::~ServiceHost() { stop(); }

bool ServiceHost::bind(quint16 port)
{
    if (port == 0) {
        const int bound = m_server->bind_to_any_port("127.0.0.1");
        if (bound <= 0) {
            return false;
        }
        m_port = static_cast<quint16>(bound);
        return true;
    }
    if (!m_server->bind_to_port("127.0.0.1", port)) {
        return false;
    }
    m_port = port;
    return true;
}

void ServiceHost::start()
{
    m_listenReturned = false;
    m_thread = std::thread([this] {
        m_server->listen_after_bind();
        m_listenReturned = true;
    });
    // The server drops a stop that comes before its thread has begun to listen, and the join
    // would then wait for ever; so a started host is a listening one.
    while (!m_server->is_running() && !m_listenReturned) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void ServiceHost::stopListening()
{
    if (m_thread.joinable()) {
        m_server->stop();
    }
}

void ServiceHost::stop()
{
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
}

HttpRequest ServiceHost::requestFrom(const QByteArray& method, const QByteArray& target, const QByteArray& body)
{
    HttpRequest request;
    request.method = method;
    const qsizetype mark = target.indexOf('?');
    request.rawPath = mark < 0 ? target : target.left(mark);
    request.path = QUrl::fromPercentEncoding(request.rawPath);
    if (mark >= 0) {
        for (const QByteArray& pair : target.mid(mark + 1).split('&')) {
            if (pair.isEmpty()) {
                continue;
            }
            const qsizetype eq = pair.indexOf('=');
            QByteArray key = eq < 0 ? pair : pair.left(eq);
            QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
            key.replace('+', ' ');
            value.replace('+', ' ');
            request.query.append({QUrl::fromPercentEncoding(key), QUrl::fromPercentEncoding(value)});
        }
    }
    request.body = body;
    return request;
}

HostReply ServiceHost::dispatch(const HttpRequest& request)
{
    std::unique_lock lock(m_serial, std::defer_lock);
    if (m_limits.serialised) {
        lock.lock();
    }
    try {
        return m_handler(request);
    } catch (const std::exception&) {
        // The message may name a file or a value of the request: the client gets none of it.
        return m_errorShape ? HostReply(m_errorShape(500, QStringLiteral("The service failed to answer"))) : HostReply(ServiceReply{500, {}, {}, {}});
    }
}

} // namespace qm::services
