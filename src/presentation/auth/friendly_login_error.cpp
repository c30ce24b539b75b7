#include "presentation/auth/friendly_login_error.h"

#include "platform/auth/auth_error.h"

#include <QStringList>

namespace qm {
namespace {

QString loginErrorText(const AuthError& error) { return error.toString().toLower(); }

bool containsAnyOf(const QString& text, const QStringList& words)
{
    for (const auto& word : words) {
        if (text.contains(word)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool isConnectivityLoginError(const AuthError& error)
{
    return containsAnyOf(loginErrorText(error), {QStringLiteral("socketexception"), QStringLiteral("failed host lookup"),
                                                 QStringLiteral("connection"), QStringLiteral("network")});
}

bool isUnknownAccountLoginError(const AuthError& error)
{
    return containsAnyOf(loginErrorText(error), {QStringLiteral("find your account"), QStringLiteral("identifier_not_found"),
                                                 QStringLiteral("identifier not found")});
}

QString friendlyLoginError(const AuthError& error)
{
    if (isConnectivityLoginError(error)) {
        return QStringLiteral("Can't reach the sign-in service — check your connection and try again.");
    }
    if (isUnknownAccountLoginError(error)) {
        return QStringLiteral("No account found for this email.");
    }
    const QString text = loginErrorText(error);
    if (text.contains(QStringLiteral("code"))
        && containsAnyOf(text, {QStringLiteral("incorrect"), QStringLiteral("invalid"), QStringLiteral("expired")})) {
        return QStringLiteral("Invalid code — check the 6 digits from your email.");
    }
    return QStringLiteral("Sign-in failed — please try again.");
}

} // namespace qm
