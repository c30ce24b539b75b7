#pragma once

#include <qcoro/qcorotask.h>

namespace qm {

class AuthSession;
class ConvexClientProvider;
class SyncService;

// A live sign-in has arrived again: gives the backend client the session's token source, then
// asks the sync service for a pass without waiting for it. If the client cannot take the session
// the error ends this task and no pass is asked for. The sign-in gate starts it without waiting.
QCoro::Task<void> resumeConvexSessionSync(AuthSession* session, ConvexClientProvider& convex, SyncService& sync);

} // namespace qm
