#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

namespace qm {

// A web-service request that ended without a usable answer: no connection could be made, the
// answer did not come in time, or the status was outside 200 to 299. Its text names the kind of
// failure and the status only, never the address asked for or a header.
class HttpClientException : public std::runtime_error {
public:
    enum class Kind {
        // No connection could be made (refused, no route, name not found, connect time limit).
        connectionError,
        // Connected, but the answer did not arrive within the time limit.
        receiveTimeout,
        // An answer with a status outside 200 to 299.
        badResponse,
        // The connection broke or failed otherwise after it was made.
        other,
    };

    HttpClientException(Kind kind, const QString& message, std::optional<int> status = std::nullopt)
        : std::runtime_error(message.toStdString()), m_kind(kind), m_status(status)
    {
    }

    static HttpClientException badResponse(int status)
    {
        return HttpClientException(Kind::badResponse, QStringLiteral("HTTP %1").arg(status), status);
    }

    Kind kind() const { return m_kind; }
    // The status of the answer, when one came.
    std::optional<int> status() const { return m_status; }
    QString message() const { return QString::fromStdString(what()); }

    bool isConnectFailure() const { return m_kind == Kind::connectionError; }
    // The web service refused the pilot's token.
    bool isRejection() const { return m_status == 401 || m_status == 403; }

    QString kindName() const
    {
        switch (m_kind) {
        case Kind::connectionError:
            return QStringLiteral("connectionError");
        case Kind::receiveTimeout:
            return QStringLiteral("receiveTimeout");
        case Kind::badResponse:
            return QStringLiteral("badResponse");
        case Kind::other:
            break;
        }
        return QStringLiteral("other");
    }

private:
    Kind m_kind;
    std::optional<int> m_status;
};

} // namespace qm
