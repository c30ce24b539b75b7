// The login steps, the auth health banner, the account card and the account deletion dialogs.
#include "gallery/gallery_registry.h"

#include "presentation/app/auth_health_banner.h"
#include "presentation/auth/login_screen.h"
#include "presentation/common/message_area.h"
#include "presentation/common/modal_overlay.h"
#include "presentation/settings/settings_account_header.h"
#include "support/sign_in_world.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace qm::gallery {
namespace {

// The manual clock moves on while the picture waits, so that the sign-in calls settle.
std::function<bool()> signInReady(test::SignInWorld* world, std::function<bool()> done)
{
    return [world, done] {
        world->clock.advance(10);
        return done();
    };
}

LoginScreen* loginOn(GalleryCanvas& canvas, test::SignInWorld* world)
{
    auto* screen = new LoginScreen(*world->clerk, world->persisted, *world->connectivity, world->clock);
    canvas.setContent(screen);
    return screen;
}

void typeAndClick(QWidget* root, const char* field, const QString& text, const char* button)
{
    auto* edit = root->findChild<QLineEdit*>(QString::fromLatin1(field));
    edit->clear();
    QTest::keyClicks(edit, text);
    QTest::mouseClick(root->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
}

// A page as the settings tab shows it: the card at the top of the dark page, with a message area.
SettingsAccountHeader* headerOn(GalleryCanvas& canvas, test::SignInWorld* world)
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    auto* header = new SettingsAccountHeader(*world->clerk, world->persisted, *world->connectivity, world->authHttp, *world->convex);
    header->setMaximumWidth(600);
    header->setUser(world->clerk->user());
    column->addWidget(header, 0, Qt::AlignHCenter);
    column->addStretch();
    canvas.setContent(page);
    auto* messages = new MessageArea(canvas.window());
    messages->setObjectName(QStringLiteral("message_area"));
    return header;
}

QWidget* bannerPage(test::SignInWorld* world)
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AuthHealthBanner(world->authHttp));
    auto* body = new QLabel(QStringLiteral("Map"));
    body->setAlignment(Qt::AlignCenter);
    body->setStyleSheet(QStringLiteral("color: #64748B; background: #020617;"));
    column->addWidget(body, 1);
    return page;
}

ModalOverlay* openOverlayIn(QWidget* window)
{
    for (auto* overlay : window->findChildren<ModalOverlay*>()) {
        if (overlay->isVisible() && !overlay->isFinished()) {
            return overlay;
        }
    }
    return nullptr;
}

QPushButton* buttonIn(QWidget* window, const char* name) { return window->findChild<QPushButton*>(QString::fromLatin1(name)); }

// A signed-in world whose card is shown and whose deletion is confirmed after show.
void deletionOn(GalleryCanvas& canvas, const std::function<void(test::SignInWorld&)>& prepare, bool confirm,
                const std::function<bool(QWidget*)>& ready)
{
    auto* world = canvas.keep(std::make_unique<test::SignInWorld>());
    world->signInDirectly();
    prepare(*world);
    headerOn(canvas, world);
    QWidget* window = canvas.window();
    canvas.afterShow([window, world, confirm] {
        QTest::mouseClick(buttonIn(window, "key_settings_delete_account"), Qt::LeftButton);
        world->settle([&] { return buttonIn(window, "key_settings_delete_account_confirm") != nullptr; });
        if (confirm) {
            QTest::mouseClick(buttonIn(window, "key_settings_delete_account_confirm"), Qt::LeftButton);
        }
    });
    canvas.waitFor(signInReady(world, [window, ready] { return ready(window); }));
}

} // namespace

QM_GALLERY_ENTRIES(sign_in)
{
    registry.add(QStringLiteral("login_screen"), QStringLiteral("email"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<test::SignInWorld>());
        loginOn(canvas, world);
    });
    registry.add(QStringLiteral("login_screen"), QStringLiteral("email_blank"), {kCompact}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<test::SignInWorld>());
        auto* screen = loginOn(canvas, world);
        canvas.afterShow([screen] { typeAndClick(screen, "key_login_email_field", QString(), "key_login_continue"); });
    });
    registry.add(QStringLiteral("login_screen"), QStringLiteral("offline"), {kDesktop}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<test::SignInWorld>());
        world->startOffline();
        bool ready = false;
        [](ConnectivityService* c, bool* done) -> QCoro::Task<void> { co_await c->initialize(); *done = true; }(world->connectivity.get(), &ready);
        world->settle([&] { return ready; });
        loginOn(canvas, world);
    });
    registry.add(QStringLiteral("login_screen"), QStringLiteral("code"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<test::SignInWorld>());
        auto* screen = loginOn(canvas, world);
        canvas.afterShow([screen] { typeAndClick(screen, "key_login_email_field", test::SignInWorld::kPilotEmail, "key_login_continue"); });
        canvas.waitFor(signInReady(world, [screen] { return screen->codeSent(); }));
    });
    registry.add(QStringLiteral("login_screen"), QStringLiteral("code_invalid"), {kDesktop}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<test::SignInWorld>());
        auto* screen = loginOn(canvas, world);
        canvas.afterShow([screen, world] {
            typeAndClick(screen, "key_login_email_field", test::SignInWorld::kPilotEmail, "key_login_continue");
            world->settle([screen] { return screen->codeSent(); });
            typeAndClick(screen, "key_login_code_field", QStringLiteral("111111"), "key_login_verify");
        });
        canvas.waitFor(signInReady(world, [screen] { return !screen->loading() && screen->error().has_value(); }));
    });
    registry.add(QStringLiteral("login_screen"), QStringLiteral("sending"), {kCompact}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<test::SignInWorld>());
        world->clerkApi.setUnreachable(true);
        auto* screen = loginOn(canvas, world);
        canvas.afterShow([screen] { typeAndClick(screen, "key_login_email_field", test::SignInWorld::kPilotEmail, "key_login_continue"); });
    });

    registry.add(QStringLiteral("auth_health_banner"), QStringLiteral("amber"), {QSize(800, 160), QSize(400, 160)}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<test::SignInWorld>());
        for (int i = 0; i < 3; ++i) {
            world->authHttp.notifyAuthFailure(401);
        }
        canvas.setContent(bannerPage(world));
    });
    registry.add(QStringLiteral("auth_health_banner"), QStringLiteral("red"), {QSize(800, 160), QSize(400, 160)}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<test::SignInWorld>());
        world->authHttp.initialize(world->clerk.get());
        bool done = false;
        [](AuthenticatedHttpClient* c, bool* d) -> QCoro::Task<void> { co_await c->attemptRecovery(); *d = true; }(&world->authHttp, &done);
        world->settle([&] { return done; });
        canvas.setContent(bannerPage(world));
    });

    registry.add(QStringLiteral("settings_account_header"), QStringLiteral("live"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<test::SignInWorld>());
        world->signInDirectly();
        headerOn(canvas, world);
    });
    registry.add(QStringLiteral("settings_account_header"), QStringLiteral("cached_offline"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<test::SignInWorld>());
        world->startOffline();
        bool ready = false;
        [](ConnectivityService* c, bool* done) -> QCoro::Task<void> { co_await c->initialize(); *done = true; }(world->connectivity.get(), &ready);
        world->settle([&] { return ready; });
        world->recordSignIn(test::SignInWorld::kDayMs);
        headerOn(canvas, world);
    });
    registry.add(QStringLiteral("settings_account_header"), QStringLiteral("nothing_known"), {kCompact}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<test::SignInWorld>());
        headerOn(canvas, world);
    });

    registry.add(QStringLiteral("account_deletion"), QStringLiteral("confirm"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        deletionOn(canvas, [](test::SignInWorld&) {}, false, [](QWidget* w) { return openOverlayIn(w) != nullptr; });
    });
    registry.add(QStringLiteral("account_deletion"), QStringLiteral("progress"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        deletionOn(canvas, [](test::SignInWorld& w) {
                       w.convex->initialize(w.clerk.get());
                       w.clerkApi.setTokenDelayMs(4000);
                   },
                   true, [](QWidget* w) {
                       ModalOverlay* o = openOverlayIn(w);
                       return o && o->objectName() == QStringLiteral("delete_account_progress_dialog");
                   });
        // The held token answers after the picture: the deletion runs to its end while its
        // services are still there, rather than waiting on them for good.
        QWidget* window = canvas.window();
        canvas.afterPicture([window] {
            // Real time only: moving the session's clock on would expire the token it waits for.
            QElapsedTimer waited;
            waited.start();
            while (openOverlayIn(window) && waited.elapsed() < 6000) {
                QTest::qWait(10);
            }
        });
    });
    registry.add(QStringLiteral("account_deletion"), QStringLiteral("purged_not_deleted"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        deletionOn(canvas, [](test::SignInWorld& w) { w.clerkApi.setUserDeletionKeepsSession(true); }, true,
                   [](QWidget* w) { return buttonIn(w, "key_settings_delete_account_retry") != nullptr; });
    });
    registry.add(QStringLiteral("account_deletion"), QStringLiteral("purge_failed"), {kDesktop}, [](GalleryCanvas& canvas) {
        deletionOn(canvas, [](test::SignInWorld& w) {
                       w.backend.script(QStringLiteral("account:purge"), {test::FakeConvexBackend::Answer::failure(QStringLiteral("unavailable"))});
                   },
                   true, [](QWidget* w) {
                       auto* messages = w->findChild<MessageArea*>(QStringLiteral("message_area"));
                       return messages && !messages->text().isEmpty();
                   });
    });
}

} // namespace qm::gallery
