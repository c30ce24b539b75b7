#pragma once

#include <QString>

namespace qm {

struct AuthError;

// The pilot's message for a failed sign-in call, read from the error's text as the
// authentication client renders it, lower-cased.
QString friendlyLoginError(const AuthError& error);
bool isConnectivityLoginError(const AuthError& error);
bool isUnknownAccountLoginError(const AuthError& error);

} // namespace qm
