#include "presentation/app/resume_convex_session_sync.h"

#include "data/backend/convex_client_provider.h"
#include "data/sync/sync_service.h"
#include "platform/auth/auth_session.h"

namespace qm {

QCoro::Task<void> resumeConvexSessionSync(AuthSession* session, ConvexClientProvider& convex, SyncService& sync)
{
    convex.initialize(session);
    sync.syncNow();
    co_return;
}

} // namespace qm
