/*
 * Builds the account card and runs its two coroutine flows, sign-out and account deletion. The
 * constructor wires the buttons to the flows and calls render(), which draws from m_user when it
 * holds a value and from the persisted session otherwise; setUser() replaces m_user and draws
 * again. Both flows ask first through confirmWithKey() and go on only if the answer is yes and the
 * card still exists after the wait. Deletion can lead back into itself: when the data was purged
 * but the account remained, runDeletion() offers a retry that starts with purgeDone set.
 */
#include "presentation/settings/settings_account_header.h"

#include "core/log/app_logger.h"
#include "data/auth/account_deletion_exception.h"
#include "data/auth/account_deletion_service.h"
#include "data/auth/authenticated_http_client.h"
#include "data/auth/persisted_auth_session.h"
#include "data/backend/convex_client_provider.h"
#include "data/connectivity/connectivity_service.h"
#include "platform/auth/clerk_client.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/confirm_dialog.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/message_area.h"
#include "presentation/settings/delete_account_progress_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm {
namespace {

constexpr int kAccountAvatarRadius = 32;

// QColor::name() gives #rrggbb, so the alpha byte of the theme colour is dropped and every style
// sheet built with it gets an opaque colour.
QString accountColor(QRgb rgb) { return QColor::fromRgba(rgb).name(); }

// Waits for a confirmation whose action carries the given key, so that tests can find it.
QCoro::Task<bool> confirmWithKey(QWidget* context, QString title, QString text, QString action, QString key)
{
    ConfirmDialog* dialog = ConfirmDialog::open(context, title, text, action, true);
    // Named before the wait, because the coroutine does not resume until the dialog has completed.
    dialog->actionButton()->setObjectName(key);
    const std::optional<std::any> answer = co_await dialog->completion();
    // A dialog that completes without a value counts as a refusal.
    if (!answer) {
        co_return false;
    }
    // The pointer form of any_cast yields null for another type instead of throwing, so only a
    // stored bool that is true confirms the action.
    const bool* confirmed = std::any_cast<bool>(&*answer);
    co_return confirmed && *confirmed;
}

} // namespace

// The services are kept as plain pointers and are not owned. The persisted session and the
// connectivity service must already be usable here, since the render() at the end of the
// constructor reads both.
SettingsAccountHeader::SettingsAccountHeader(ClerkClient& clerk, PersistedAuthSession& persisted, ConnectivityService& connectivity,
                                             AuthenticatedHttpClient& authHttp, ConvexClientProvider& convex, QWidget* parent)
    : QWidget(parent), m_clerk(&clerk), m_persisted(&persisted), m_connectivity(&connectivity), m_authHttp(&authHttp), m_convex(&convex)
{
    setObjectName(QStringLiteral("settings_account_header"));
    // A QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    // Qt style sheets write the namespace separator as two dashes, so the selector means
    // qm::SettingsAccountHeader. Naming the class keeps the border and background off the child
    // labels and buttons.
    setStyleSheet(QStringLiteral("qm--SettingsAccountHeader { background: %1; border: 1px solid %2; border-radius: %3px; }")
                      .arg(accountColor(AppTheme::surface), accountColor(AppTheme::raised))
                      .arg(AppTheme::cardRadius));
    // With Maximum the height from the size hint is the upper limit, so spare space in the column
    // does not stretch the card downwards.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(12);

    auto* identity = new QHBoxLayout;
    identity->setSpacing(16);
    m_avatar = new QLabel;
    m_avatar->setObjectName(QStringLiteral("settings_account_avatar"));
    // The side is twice the corner radius, 64 by 64 with a radius of 32, which makes the square
    // label a circle. Change both through the constant.
    m_avatar->setFixedSize(2 * kAccountAvatarRadius, 2 * kAccountAvatarRadius);
    m_avatar->setAlignment(Qt::AlignCenter);
    m_avatar->setFont(AppTheme::font(AppTheme::TextStyle::headlineMedium));
    m_avatar->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: %3px;")
                                .arg(accountColor(AppTheme::selection), accountColor(AppTheme::title))
                                .arg(kAccountAvatarRadius));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_name = new QLabel;
    m_name->setObjectName(QStringLiteral("settings_account_name"));
    m_name->setFont(AppTheme::font(AppTheme::TextStyle::titleLarge));
    m_name->setStyleSheet(QStringLiteral("color: %1;").arg(accountColor(AppTheme::title)));
    m_email = new QLabel;
    m_email->setObjectName(QStringLiteral("settings_account_email"));
    m_email->setFont(AppTheme::font(AppTheme::TextStyle::bodyMedium));
    m_email->setStyleSheet(QStringLiteral("color: %1;").arg(accountColor(AppTheme::bodyWeak)));
    m_email->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_chip = new QWidget;
    m_chip->setObjectName(QStringLiteral("cached_identity_chip"));
    m_chip->setAttribute(Qt::WA_StyledBackground);
    // The id selector confines the background and rounding to the chip; without it the icon and
    // text inside would inherit the rule.
    m_chip->setStyleSheet(QStringLiteral("QWidget#cached_identity_chip { background: %1; border-radius: %2px; }")
                              .arg(accountColor(AppTheme::raised))
                              .arg(AppTheme::chipRadius));
    auto* chipRow = new QHBoxLayout(m_chip);
    chipRow->setContentsMargins(8, 3, 10, 3);
    chipRow->setSpacing(6);
    auto* chipIcon = new QLabel(MaterialIcons::glyph(QStringLiteral("sync")));
    chipIcon->setFont(MaterialIcons::font(14));
    chipIcon->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(accountColor(AppTheme::secondary)));
    m_chipText = new QLabel;
    m_chipText->setObjectName(QStringLiteral("cached_identity_chip_text"));
    m_chipText->setFont(AppTheme::font(AppTheme::TextStyle::bodySmall));
    m_chipText->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(accountColor(AppTheme::bodyStrong)));
    chipRow->addWidget(chipIcon);
    chipRow->addWidget(m_chipText);
    auto* chipLine = new QHBoxLayout;
    chipLine->addWidget(m_chip);
    chipLine->addStretch();
    texts->addWidget(m_name);
    texts->addWidget(m_email);
    texts->addLayout(chipLine);
    identity->addWidget(m_avatar, 0, Qt::AlignVCenter);
    identity->addLayout(texts, 1);
    column->addLayout(identity);
    column->addSpacing(4);

    m_signOut = new QPushButton(MaterialIcons::icon(QStringLiteral("logout"), QColor::fromRgba(AppTheme::error)), QStringLiteral("Sign Out"));
    m_signOut->setObjectName(QStringLiteral("key_settings_sign_out"));
    m_signOut->setMinimumHeight(44);
    m_signOut->setCursor(Qt::PointingHandCursor);
    // One arg() fills both places marked %1, so text and border share the colour. The hover alpha
    // counts to 255: 26 is about 10 percent.
    m_signOut->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %1; border-radius: 12px;"
                                            " padding: 10px; font-weight: 600; } QPushButton:hover { background: rgba(239,68,68,26); }")
                                 .arg(accountColor(AppTheme::error)));
    m_delete = new QPushButton(MaterialIcons::icon(QStringLiteral("delete_forever"), QColor::fromRgba(AppTheme::error)),
                               QStringLiteral("Delete Account"));
    m_delete->setObjectName(QStringLiteral("key_settings_delete_account"));
    m_delete->setMinimumHeight(40);
    m_delete->setCursor(Qt::PointingHandCursor);
    m_delete->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 8px; }"
                                           " QPushButton:hover { background: rgba(239,68,68,20); border-radius: 12px; }")
                                .arg(accountColor(AppTheme::error)));
    column->addWidget(m_signOut);
    column->addWidget(m_delete);

    // The returned task is dropped on purpose of the call: a QCoro task starts at once and runs on
    // without its handle.
    connect(m_signOut, &QPushButton::clicked, this, [this] { confirmAndSignOut(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { confirmAndDeleteAccount(); });
    render();
}

QSize SettingsAccountHeader::sizeHint() const { return {560, QWidget::sizeHint().height()}; }

void SettingsAccountHeader::setUser(std::optional<ClerkUser> user)
{
    // The card connects to no signal of the session or the connectivity service, so a change there
    // becomes visible at the next call.
    m_user = std::move(user);
    render();
}

void SettingsAccountHeader::render()
{
    std::optional<QString> name;
    std::optional<QString> email;
    std::optional<QString> image;
    // The two sources are never mixed: a live user with a blank name shows as "User", even if a
    // cached name exists.
    if (m_user) {
        if (m_user->name && !m_user->name->trimmed().isEmpty()) {
            name = m_user->name;
        }
        email = m_user->primaryEmail;
        image = m_user->imageUrl;
    } else {
        name = m_persisted->displayName();
        email = m_persisted->email();
    }
    // The live name was already checked for blanks; this applies the same rule to the cached one.
    if (name && name->trimmed().isEmpty()) {
        name.reset();
    }
    // The name " ann lee" gives "A"; no name gives "?".
    m_avatar->setText(name ? name->trimmed().left(1).toUpper() : QStringLiteral("?"));
    m_name->setText(name.value_or(QStringLiteral("User")));
    m_email->setText(email.value_or(QString()));
    m_email->setVisible(email.has_value() && !email->isEmpty());
    // The chip needs a cached name or email to refer to. With neither a live user nor a cached
    // identity it stays hidden.
    const bool chip = !m_user && (name || (email && !email->isEmpty()));
    m_chip->setVisible(chip);
    m_chipText->setText(m_connectivity->isOffline() ? QStringLiteral("offline mode") : QStringLiteral("session restoring…"));
    // Deletion goes through the live client, so a merely cached identity does not offer it.
    m_delete->setVisible(m_user.has_value());
}

QCoro::Task<void> SettingsAccountHeader::confirmAndSignOut()
{
    QPointer<SettingsAccountHeader> self(this);
    const bool confirmed = co_await confirmWithKey(this, QStringLiteral("Sign Out"), QStringLiteral("Are you sure you want to sign out?"),
                                                   QStringLiteral("Sign Out"), QStringLiteral("key_settings_sign_out_confirm"));
    // The card may be destroyed while the dialog is open. signOut() reads members, so self has to
    // be checked before it is called.
    if (!confirmed || !self) {
        co_return;
    }
    co_await signOut();
}

QCoro::Task<void> SettingsAccountHeader::signOut()
{
    // Everything used after a wait belongs to the application and outlives this card.
    PersistedAuthSession* persisted = m_persisted;
    AuthenticatedHttpClient* authHttp = m_authHttp;
    // The client is a QObject that may go away, so it is tracked and tested, unlike the two plain
    // pointers above.
    QPointer<ClerkClient> clerk(m_clerk);
    // Declared outside the try block, so it spans both clears, the wait and the logging of a
    // failure.
    SignOutBracket bracket(*persisted);
    try {
        // Cleared before the client signs out, so that the gate finds nothing to bridge on.
        persisted->clear();
        authHttp->clearAuth();
        if (clerk) {
            co_await clerk->signOut();
        }
        // The second clear drops whatever was stored while the client was signing out.
        persisted->clear();
    } catch (const std::exception& error) {
        // A failure ends here and does not reach the caller. The session and the HTTP client's
        // auth were cleared before the wait, so the local side is already signed out.
        AppLogger::warning(QStringLiteral("SettingsAccountHeader"), QStringLiteral("sign-out failed: ") + QString::fromStdString(error.what()));
    }
}

QCoro::Task<void> SettingsAccountHeader::confirmAndDeleteAccount()
{
    QPointer<SettingsAccountHeader> self(this);
    const bool confirmed = co_await confirmWithKey(
        this, QStringLiteral("Delete Account?"),
        QStringLiteral("This permanently deletes your account and erases all your synced data: flight logs, aircraft profiles, "
                       "flight plans, checklists and settings.\n\nThis cannot be undone."),
        QStringLiteral("Delete Forever"), QStringLiteral("key_settings_delete_account_confirm"));
    if (!confirmed || !self) {
        co_return;
    }
    // False means that the purge of the synced data is still to be done.
    co_await runDeletion(false);
}

QCoro::Task<void> SettingsAccountHeader::runDeletion(bool purgeDone)
{
    QPointer<SettingsAccountHeader> self(this);
    QPointer<ClerkClient> clerk(m_clerk);
    // The last step is handed to the service as a callable. It captures the tracked client and not
    // the card, so it does not depend on the card's lifetime.
    AccountDeletionService service(*m_persisted, *m_convex, *m_authHttp, [clerk]() -> QCoro::Task<void> {
        if (!clerk) {
            throw AccountDeletionException(QStringLiteral("the authentication client is gone"));
        }
        co_await clerk->deleteUser();
        // The client is tested again because it may vanish during the wait. A session that is
        // still active turns a deletion that returned normally into a failure.
        if (clerk && clerk->hasActiveSession()) {
            throw AccountDeletionException(QStringLiteral("Clerk still reports a signed-in user after deletion"));
        }
    });
    // The service is moved into the dialog and cannot be used afterwards, so a retry has to build
    // a new one. An empty result means success.
    const auto failure = co_await DeleteAccountProgressDialog::show(this, std::move(service), purgeDone);
    if (!failure || !self) {
        co_return;
    }
    // Nothing was purged, so the whole flow can be started again from the button; a message is
    // enough and no retry is offered.
    if (!failure->purged) {
        if (MessageArea* messages = MessageArea::of(this)) {
            messages->showMessage(kDeletionFailed, MessageArea::Kind::error, 4000);
        }
        co_return;
    }
    // The data is gone but the account is not: say so, and offer the deletion alone again.
    const bool retry = co_await confirmWithKey(this, QStringLiteral("Account not deleted"), kPurgedButNotDeleted, QStringLiteral("Retry"),
                                               QStringLiteral("key_settings_delete_account_retry"));
    if (retry && self) {
        // Runs this method again from the top with a new service, telling it that the purge is
        // done. The user can be asked again after each failure, and declining ends the chain.
        co_await runDeletion(true);
    }
}

} // namespace qm
