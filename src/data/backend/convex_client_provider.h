#pragma once

#include "core/utils/clock.h"
#include "data/auth/session_token_cache.h"
#include "platform/auth/auth_session.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace qm {

class ConvexSubscription;

// The one client through which the system reads and writes the pilot's records on the hosted
// backend: queries, mutations and polled live queries of named functions ("module:function"),
// each an HTTP POST of {"path", "args"} with the pilot's session token. A failure of the backend
// or of its answer throws ConvexQueryException; a time-out (15 s) throws TimeoutException and a
// transport failure NetworkException, unwrapped.
class ConvexClientProvider : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kCallTimeoutMs = 15'000;
    // Answers of this size and more are parsed on a worker.
    static constexpr qsizetype kWorkerDecodeBytes = 256 * 1024;
    static constexpr qint64 kTokenFetchTimeoutMs = SessionTokenCache::kFetchTimeoutMs;
    static constexpr qint64 kPollIntervalMs = 5'000;

    explicit ConvexClientProvider(QString backendUrl, Clock& clock, QObject* parent = nullptr);
    ~ConvexClientProvider() override;

    // Takes the signed-in pilot's authentication session and drops any cached token.
    void initialize(AuthSession* session);
    bool hasAuthSession() const { return !m_session.isNull(); }
    // Drops the cached token; the authentication session stays.
    void clearAuth();

    QCoro::Task<QJsonValue> query(const QString& path, const QJsonObject& args = {});
    QCoro::Task<QJsonValue> mutation(const QString& path, const QJsonObject& args = {});
    // A live query: the function's result after every poll, repeated 5 s after each answer or
    // failure, until the subscription is destroyed. Failures are logged, never delivered.
    std::unique_ptr<ConvexSubscription> subscribe(const QString& path, const QJsonObject& args = {});

    // The answer envelope's rules: the result, or ConvexQueryException with the exact message.
    static QJsonValue decodeEnvelope(const QString& path, int httpStatus, const QByteArray& body);
    // {"path": …, "args": …}, in this order.
    static QByteArray encodeBody(const QString& path, const QJsonObject& args);

    Clock& clock() const { return *m_clock; }

private:
    QCoro::Task<QJsonValue> call(QString endpoint, QString path, QJsonObject args);
    QCoro::Task<std::optional<QString>> getToken();

    QString m_baseUrl;
    Clock* m_clock;
    QNetworkAccessManager* m_network;
    QPointer<AuthSession> m_session;
    SessionTokenCache m_cache;
};

} // namespace qm
