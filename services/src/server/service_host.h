#pragma once

#include "server/host_reply.h"
#include "server/http_request.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace httplib {
class Server;
}

namespace qm::services {

// One service on its own 127.0.0.1 port: the HTTP library reads requests on its worker
// threads, within the bounds below, and hands each to the service's handler.
class ServiceHost {
public:
    using Handler = std::function<HostReply(const HttpRequest&)>;
    // The service's own error body for a request the server refused before the handler saw it
    // (too large, unreadable).
    using ErrorShape = std::function<ServiceReply(int status, const QString& message)>;

    struct Limits {
        qint64 maxBodyBytes = 8 * 1024 * 1024;
        int readTimeoutSeconds = 10;
        // Handlers of services with state run one at a time.
        bool serialised = true;
    };

    ServiceHost(QString name, Handler handler, ErrorShape errorShape, Limits limits);
    ~ServiceHost();
    ServiceHost(const ServiceHost&) = delete;
    ServiceHost& operator=(const ServiceHost&) = delete;

    // Binds 127.0.0.1:port (0: a free port). False when the port is taken.
    bool bind(quint16 port);
    quint16 port() const { return m_port; }
    const QString& name() const { return m_name; }
    // Serves on a thread of its own until stop().
    void start();
    // Stops accepting; the requests in progress and kept-alive connections run out on their own.
    void stopListening();
    // Stops accepting, lets the requests in progress finish and returns when the server has.
    void stop();

    // The request as the services see it; public for the handlers' own tests.
    static HttpRequest requestFrom(const QByteArray& method, const QByteArray& target, const QByteArray& body);

private:
    HostReply dispatch(const HttpRequest& request);

    QString m_name;
    Handler m_handler;
    ErrorShape m_errorShape;
    Limits m_limits;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    std::atomic<bool> m_listenReturned = false;
    std::mutex m_serial;
    quint16 m_port = 0;
};

} // namespace qm::services
