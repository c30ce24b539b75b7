#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

namespace qm {

class AuthenticatedHttpClient;
class ConvexClientProvider;
class PersistedAuthSession;

// Deletes the pilot's account for good: erases the synced data at the backend ("account:purge"),
// deletes the user at the authentication service, then forgets the sign-in and every credential
// on this machine. The whole run sits inside the sign-out bracket, so that the gate cannot record
// the departing user again meanwhile.
class AccountDeletionService {
public:
    using DeleteAuthUser = std::function<QCoro::Task<void>()>;

    AccountDeletionService(PersistedAuthSession& persisted, ConvexClientProvider& convex, AuthenticatedHttpClient& authHttp,
                           DeleteAuthUser deleteAuthUser);

    // Throws AccountDeletionException on any failure, saying whether the purge had already been
    // done; with purgeDone the purge is not asked for again.
    QCoro::Task<void> deleteAccount(bool purgeDone = false);

private:
    PersistedAuthSession* m_persisted;
    ConvexClientProvider* m_convex;
    AuthenticatedHttpClient* m_authHttp;
    DeleteAuthUser m_deleteAuthUser;
};

} // namespace qm
