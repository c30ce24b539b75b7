#pragma once

#include <QString>

#include <stdexcept>

namespace qm {

// A transport failure: no route, refused connection, failed name lookup, broken TLS. Its text
// names the kind of failure only, never the address asked for (it may carry ids or tokens).
class NetworkException : public std::runtime_error {
public:
    explicit NetworkException(const QString& message, bool noConnection = false)
        : std::runtime_error(message.toStdString()), m_noConnection(noConnection)
    {
    }
    QString message() const { return QString::fromStdString(what()); }
    // No connection could be made (refused, no route, name not found, the connect time limit
    // passed), so the request never reached the server and may be sent again safely.
    bool noConnection() const { return m_noConnection; }

private:
    bool m_noConnection;
};

} // namespace qm
