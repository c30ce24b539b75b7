#include "support/fake_convex_backend.h"

#include <QJsonDocument>

namespace qm::test {

FakeConvexBackend::FakeConvexBackend(FakeHttpServer& server)
{
    const auto handler = [this](const FakeHttpServer::Request& request) { return respond(request); };
    server.onRequest("POST", QStringLiteral("/api/mutation"), handler);
    server.onRequest("POST", QStringLiteral("/api/query"), handler);
}

void FakeConvexBackend::script(const QString& function, std::vector<Answer> answers)
{
    m_scripts[function] = std::deque<Answer>(answers.begin(), answers.end());
}

void FakeConvexBackend::handle(const QString& function, Handler handler) { m_handlers[function] = std::move(handler); }

std::vector<QJsonObject> FakeConvexBackend::callsTo(const QString& function) const
{
    std::vector<QJsonObject> args;
    for (const Call& call : m_calls) {
        if (call.path == function) {
            args.push_back(call.args);
        }
    }
    return args;
}

QStringList FakeConvexBackend::paths() const
{
    QStringList paths;
    for (const Call& call : m_calls) {
        paths.append(call.path);
    }
    return paths;
}

FakeHttpServer::Response FakeConvexBackend::respond(const FakeHttpServer::Request& request)
{
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString function = body.value(QStringLiteral("path")).toString();
    const QJsonObject args = body.value(QStringLiteral("args")).toObject();
    m_calls.push_back({function, args});
    Answer answer;
    if (const auto handler = m_handlers.find(function); handler != m_handlers.end()) {
        answer = handler->second(args);
    } else if (auto script = m_scripts.find(function); script != m_scripts.end() && !script->second.empty()) {
        answer = script->second.front();
        if (script->second.size() > 1) {
            script->second.pop_front();
        }
    }
    QJsonObject envelope;
    if (answer.ok) {
        envelope.insert(QStringLiteral("status"), QStringLiteral("success"));
        envelope.insert(QStringLiteral("value"), answer.value);
    } else {
        envelope.insert(QStringLiteral("status"), QStringLiteral("error"));
        envelope.insert(QStringLiteral("errorMessage"), answer.error);
    }
    FakeHttpServer::Response response = FakeHttpServer::Response::json(QJsonDocument(envelope).toJson(QJsonDocument::Compact));
    response.held = m_held.count(function) > 0;
    return response;
}

} // namespace qm::test
