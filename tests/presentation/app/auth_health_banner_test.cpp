/*
 * Checks that the banner follows the refusals and the dead-session state of the HTTP client it
 * watches, and that a tap starts the matching recovery.
 */
#include "presentation/app/auth_health_banner.h"

#include "support/sign_in_world.h"

#include <QTest>

#include <gtest/gtest.h>

namespace qm {
namespace {

// The threshold is the third refusal: two leave the strip hidden, and a single success hides it
// again.
TEST(AuthHealthBanner, AmberAfterThreeRefusalsRedWhenTheSessionIsDead)
{
    test::SignInWorld w;
    AuthHealthBanner banner(w.authHttp);
    banner.resize(600, 40);
    banner.show();
    EXPECT_EQ(banner.look(), AuthHealthBanner::Look::hidden);
    w.authHttp.notifyAuthFailure(401);
    w.authHttp.notifyAuthFailure(401);
    EXPECT_EQ(banner.look(), AuthHealthBanner::Look::hidden);
    EXPECT_FALSE(banner.isVisible());
    w.authHttp.notifyAuthFailure(401);
    EXPECT_EQ(banner.look(), AuthHealthBanner::Look::amber);
    EXPECT_TRUE(banner.isVisible());
    EXPECT_EQ(banner.text(), QStringLiteral("Live data sign-in problem — weather may be stale. Tap to retry."));
    w.authHttp.notifyAuthSuccess();
    EXPECT_EQ(banner.look(), AuthHealthBanner::Look::hidden);

    // A retry that finds neither a token nor a session marks the session dead: red.
    for (int i = 0; i < 3; ++i) {
        w.authHttp.notifyAuthFailure(403);
    }
    // The client gets a Clerk in which nobody has signed in, so the retry has no session to take a
    // token from.
    w.authHttp.initialize(w.clerk.get());
    QTest::mouseClick(&banner, Qt::LeftButton);
    // The retry is asynchronous; the look is final only once busy() is false.
    ASSERT_TRUE(w.settle([&] { return !banner.busy(); }));
    EXPECT_EQ(banner.look(), AuthHealthBanner::Look::red);
    EXPECT_EQ(banner.text(), QStringLiteral("Session expired — tap to sign in again."));

    // The red tap signs out for a new sign-in; the strip hides.
    QTest::mouseClick(&banner, Qt::LeftButton);
    ASSERT_TRUE(w.settle([&] { return !banner.busy(); }));
    EXPECT_EQ(banner.look(), AuthHealthBanner::Look::hidden);
}

TEST(AuthHealthBanner, ABannerRemovedMidRetryIsLeftAlone)
{
    test::SignInWorld w;
    w.authHttp.initialize(w.clerk.get());
    for (int i = 0; i < 3; ++i) {
        w.authHttp.notifyAuthFailure(401);
    }
    auto banner = std::make_unique<AuthHealthBanner>(w.authHttp);
    banner->show();
    // The retry is still under way when activate() returns, so the reset below destroys the banner
    // in the middle of it. The client must still reach its verdict.
    banner->activate();
    banner.reset();
    EXPECT_TRUE(w.settle([&] { return w.authHttp.sessionDead(); }));
}

} // namespace
} // namespace qm
