#pragma once

#include "platform/auth/clerk_user.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPushButton;

namespace qm {

class AuthenticatedHttpClient;
class ClerkClient;
class ConnectivityService;
class ConvexClientProvider;
class PersistedAuthSession;

// The account card at the top of the settings: who is signed in (the live user, else the cached
// identity with an "offline mode" or "session restoring…" chip), sign-out, and, with a live user,
// the permanent deletion of the account and its synced data.
class SettingsAccountHeader : public QWidget {
    Q_OBJECT
public:
    static inline const QString kDeletionFailed =
        QStringLiteral("Account deletion failed — your account was NOT deleted. Check your connection and try again.");
    static inline const QString kPurgedButNotDeleted = QStringLiteral(
        "Your synced data was erased, but the account could not be deleted — check your connection and try again.");

    SettingsAccountHeader(ClerkClient& clerk, PersistedAuthSession& persisted, ConnectivityService& connectivity,
                          AuthenticatedHttpClient& authHttp, ConvexClientProvider& convex, QWidget* parent = nullptr);

    // The live user, or none; the card reads the cached identity and connectivity again.
    void setUser(std::optional<ClerkUser> user);
    // As wide as the settings column allows, up to a comfortable card.
    QSize sizeHint() const override;

    QCoro::Task<void> confirmAndSignOut();
    QCoro::Task<void> confirmAndDeleteAccount();

private:
    void render();
    QCoro::Task<void> signOut();
    QCoro::Task<void> runDeletion(bool purgeDone);

    ClerkClient* m_clerk;
    PersistedAuthSession* m_persisted;
    ConnectivityService* m_connectivity;
    AuthenticatedHttpClient* m_authHttp;
    ConvexClientProvider* m_convex;
    std::optional<ClerkUser> m_user;
    QLabel* m_avatar;
    QLabel* m_name;
    QLabel* m_email;
    QWidget* m_chip;
    QLabel* m_chipText;
    QPushButton* m_signOut;
    QPushButton* m_delete;
};

} // namespace qm
