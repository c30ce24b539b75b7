#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <stdexcept>

namespace qm {
class Clock;
}

namespace qm::services {

class FilingLedger;
class RecordStore;

// A function refused its call: the message goes back to the app as the answer's "errorMessage".
class BackendFailure : public std::runtime_error {
public:
    explicit BackendFailure(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The arguments do not match what the function takes (a missing key, a wrong kind, an extra key).
class ArgumentValidationError : public BackendFailure {
public:
    explicit ArgumentValidationError(const QString& detail)
        : BackendFailure(QStringLiteral("ArgumentValidationError: ") + detail) {}
};

// One call as a function sees it: the signed-in user, the arguments, the store and "now", and
// Flight Service's ledger of filed plans when Flight Service runs beside the backend.
struct BackendCall {
    const QString& userId;
    const QJsonObject& args;
    RecordStore& store;
    qint64 nowMs;
    const FilingLedger* filings = nullptr;
};

using BackendHandler = std::function<QJsonValue(BackendCall&)>;

struct BackendFunction {
    bool isMutation = false;
    BackendHandler handler;
};

// The backend's functions by their "module:function" names.
class BackendRegistry {
public:
    void addQuery(const QString& name, BackendHandler handler) { m_functions.insert(name, {false, std::move(handler)}); }
    void addMutation(const QString& name, BackendHandler handler) { m_functions.insert(name, {true, std::move(handler)}); }
    const BackendFunction* find(const QString& name) const
    {
        const auto it = m_functions.constFind(name);
        return it == m_functions.constEnd() ? nullptr : &it.value();
    }
    QStringList names() const { return m_functions.keys(); }

private:
    QHash<QString, BackendFunction> m_functions;
};

} // namespace qm::services
