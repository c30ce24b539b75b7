#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace qm::services {

// What a service answers to one HTTP request; the server layer writes it to the socket.
struct ServiceReply {
    int status = 200;
    QByteArray contentType = QByteArrayLiteral("application/json");
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
};

// Who sent a request, as the server layer found it from the bearer token. A request whose token
// is missing, expired or forged has no user and says why; the service answers it in its own
// error shape and reads or writes nothing.
struct Caller {
    enum class TokenProblem { none, missing, expired, invalid };
    std::optional<QString> userId;
    TokenProblem problem = TokenProblem::missing;
};

} // namespace qm::services
