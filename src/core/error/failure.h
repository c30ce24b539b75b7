#pragma once

#include <QString>

namespace qm {

// Exceptions are named by what failed:
// - "…Exception": something outside the program failed or refused (the network, the backend,
//   the authentication service, a file or storage the program reads or writes, data not
//   present); callers catch it at the repository boundary and turn it into a Failure.
// - "…Error": a value broke a rule of the program's own readers and calculations (a row or
//   JSON field of the wrong kind, an SQL statement the database refused, a geodesic that does
//   not converge), and what derives from those.
// Repositories return a Failure and never throw either kind across their boundary.
enum class FailureKind { cache, server, network, notFound, database };

// What a repository returns instead of throwing. Equal by kind and message.
class Failure {
public:
    Failure(FailureKind kind, QString message) : m_kind(kind), m_message(std::move(message)) {}

    FailureKind kind() const { return m_kind; }
    const QString& message() const { return m_message; }

    bool operator==(const Failure& other) const = default;

private:
    FailureKind m_kind;
    QString m_message;
};

// Local storage or a local validation failed.
struct CacheFailure : Failure {
    explicit CacheFailure(QString message) : Failure(FailureKind::cache, std::move(message)) {}
};
// A call to the backend or the weather API failed.
struct ServerFailure : Failure {
    explicit ServerFailure(QString message) : Failure(FailureKind::server, std::move(message)) {}
};
// A fetch from the data host failed.
struct NetworkFailure : Failure {
    explicit NetworkFailure(QString message) : Failure(FailureKind::network, std::move(message)) {}
};
// A record asked for by id is not in the aviation database.
struct NotFoundFailure : Failure {
    explicit NotFoundFailure(QString message) : Failure(FailureKind::notFound, std::move(message)) {}
};
// A query of the aviation database failed.
struct DatabaseFailure : Failure {
    explicit DatabaseFailure(QString message) : Failure(FailureKind::database, std::move(message)) {}
};

} // namespace qm
