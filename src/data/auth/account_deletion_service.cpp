#include "data/auth/account_deletion_service.h"

#include "core/log/app_logger.h"
#include "data/auth/account_deletion_exception.h"
#include "data/auth/authenticated_http_client.h"
#include "data/auth/persisted_auth_session.h"
#include "data/backend/convex_client_provider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace qm {
namespace {

QString accountDeletionValueText(const QJsonValue& value)
{
    if (value.isNull() || value.isUndefined()) {
        return QStringLiteral("null");
    }
    if (value.isObject() || value.isArray()) {
        const QJsonDocument doc = value.isObject() ? QJsonDocument(value.toObject()) : QJsonDocument(value.toArray());
        return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
    }
    return value.toVariant().toString();
}

} // namespace

AccountDeletionService::AccountDeletionService(PersistedAuthSession& persisted, ConvexClientProvider& convex,
                                               AuthenticatedHttpClient& authHttp, DeleteAuthUser deleteAuthUser)
    : m_persisted(&persisted), m_convex(&convex), m_authHttp(&authHttp), m_deleteAuthUser(std::move(deleteAuthUser))
{
}

QCoro::Task<void> AccountDeletionService::deleteAccount(bool purgeDone)
{
    // The services outlive any deletion; the callback is copied so that the run owns it.
    PersistedAuthSession* persisted = m_persisted;
    ConvexClientProvider* convex = m_convex;
    AuthenticatedHttpClient* authHttp = m_authHttp;
    const DeleteAuthUser deleteAuthUser = m_deleteAuthUser;
    SignOutBracket bracket(*persisted);
    bool purged = purgeDone;
    try {
        if (!purged) {
            const QJsonValue result = co_await convex->mutation(QStringLiteral("account:purge"));
            purged = true;
            AppLogger::debug(QStringLiteral("AccountDeletionService"),
                             QStringLiteral("cloud purge complete (") + accountDeletionValueText(result) + QStringLiteral(")"));
        }
        co_await deleteAuthUser();
        AppLogger::debug(QStringLiteral("AccountDeletionService"), QStringLiteral("Clerk user deleted"));
        try {
            persisted->clear();
        } catch (const PreferencesWriteException& error) {
            // The account is gone: a stale fact on disk must not turn that into a reported failure.
            AppLogger::warning(QStringLiteral("AccountDeletionService"), QString::fromStdString(error.what()));
        }
        authHttp->clearAuth();
        convex->clearAuth();
    } catch (const AccountDeletionException& error) {
        AppLogger::warning(QStringLiteral("AccountDeletionService"), QStringLiteral("deletion failed: ") + error.message());
        throw AccountDeletionException(error.message(), purged);
    } catch (const std::exception& error) {
        const QString message = QString::fromStdString(error.what());
        AppLogger::warning(QStringLiteral("AccountDeletionService"),
                           (purged ? QStringLiteral("user deletion failed after the purge: ") : QStringLiteral("purge failed: ")) + message);
        throw AccountDeletionException(message, purged);
    }
}

} // namespace qm
