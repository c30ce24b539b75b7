#pragma once

#include "platform/auth/auth_error.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace qm {

class ClerkClient;
class Clock;

// Runs one call of the authentication client and turns every way it can end (a thrown error, an
// error reported on the client's error signal, or silence) into no error or one error. Errors
// arriving within 400 ms after the call returns still count. With expectSession, success needs
// an active session with a user; without one by then the error says the verification did not
// complete.
QCoro::Task<std::optional<AuthError>> runClerkAuthCall(ClerkClient* client, std::function<QCoro::Task<void>()> call,
                                                       bool expectSession, Clock& clock);

} // namespace qm
