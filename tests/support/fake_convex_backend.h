#pragma once

#include "support/fake_http_server.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace qm::test {

// The hosted backend's functions on a FakeHttpServer: every POST to "/api/mutation" or
// "/api/query" is recorded by function path and answered with the backend's envelope. A function
// answers from its script in order (the last answer repeats) or from a handler; an unscripted one
// succeeds with null.
class FakeConvexBackend {
public:
    struct Answer {
        bool ok = true;
        QJsonValue value;
        QString error;

        static Answer success(QJsonValue value = QJsonValue()) { return {true, std::move(value), {}}; }
        static Answer failure(QString message) { return {false, {}, std::move(message)}; }
    };
    struct Call {
        QString path;
        QJsonObject args;
    };
    using Handler = std::function<Answer(const QJsonObject& args)>;

    explicit FakeConvexBackend(FakeHttpServer& server);

    void script(const QString& function, std::vector<Answer> answers);
    void handle(const QString& function, Handler handler);
    // The function's answers wait until the server's releaseHeld() (or until hold is undone and
    // the held ones are released).
    void hold(const QString& function, bool held = true)
    {
        if (held) {
            m_held.insert(function);
        } else {
            m_held.erase(function);
        }
    }

    const std::vector<Call>& calls() const { return m_calls; }
    std::vector<QJsonObject> callsTo(const QString& function) const;
    int count(const QString& function) const { return static_cast<int>(callsTo(function).size()); }
    // The function paths called, in order.
    QStringList paths() const;
    void clearCalls() { m_calls.clear(); }

private:
    FakeHttpServer::Response respond(const FakeHttpServer::Request& request);

    std::vector<Call> m_calls;
    std::map<QString, std::deque<Answer>> m_scripts;
    std::map<QString, Handler> m_handlers;
    std::set<QString> m_held;
};

} // namespace qm::test
