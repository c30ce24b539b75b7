// The local flavour: its built-in addresses are the local services', and its real login screen
// takes a pilot through the code the services "e-mailed" to the main window, under the strip.
#include "core/config/endpoints.h"
#include "local_flavour/local_app.h"
#include "platform/auth/clerk_client.h"
#include "presentation/common/app_theme.h"
#include "presentation/common/confirm_dialog.h"
#include "support/app_data_dir_test.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QUrl>

namespace qm {
namespace {

TEST(LocalFlavourTest, EveryBuiltInServiceIsOnThisMachineOnAPortOfItsOwn)
{
    const Endpoints& endpoints = Endpoints::builtIn();
    QList<int> ports;
    for (const QString& address : {endpoints.authFrontendApi, endpoints.backendUrl, endpoints.dataHost, endpoints.weatherApiHost,
                                   endpoints.errorTrackingDsn, endpoints.streetMapTiles}) {
        SCOPED_TRACE(address.toStdString());
        const QUrl url(address);
        EXPECT_EQ(url.scheme(), QStringLiteral("http"));
        EXPECT_EQ(url.host(), QStringLiteral("127.0.0.1"));
        EXPECT_FALSE(ports.contains(url.port()));
        ports << url.port();
    }
    EXPECT_EQ(ports, (QList<int>{47810, 47811, 47812, 47813, 47814, 47815}));
    EXPECT_EQ(endpoints.reachabilityProbeHost, QStringLiteral("localhost"));
}

class LocalFlavourLoginTest : public test::AppDataDirTest {
protected:
    void SetUp() override
    {
        AppDataDirTest::SetUp();
        QString output;
        ASSERT_TRUE(m_services.start({}, &output)) << output.toStdString();
    }

    test::LocalServices m_services;
};

TEST_F(LocalFlavourLoginTest, ANewPilotSignsUpByTheOutboxCodeAndReachesTheMainWindowUnderTheStrip)
{
    test::LocalApp app(m_services, dir().path());
    app.show();
    auto* strip = app.waitFor<QLabel>(QStringLiteral("local_services_strip"));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->text(), QStringLiteral("Local services \u2014 demonstration data, not for navigation"));
    // Drawn in the theme's amber on its dark bars, readable at a glance.
    const QImage drawn = strip->grab().toImage();
    int amber = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor pixel = drawn.pixelColor(x, y);
            const QColor wanted = QColor::fromRgba(AppTheme::secondary);
            amber += std::abs(pixel.red() - wanted.red()) + std::abs(pixel.green() - wanted.green()) + std::abs(pixel.blue() - wanted.blue()) < 60;
        }
    }
    EXPECT_GT(amber, 20);
    ASSERT_TRUE(app.signInThroughTheLoginScreen(m_services, QStringLiteral("pilot@example.com")));
    // Still there above the main window, at the top of the root view.
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->mapTo(&app.root(), QPoint(0, 0)).y(), 0);
    EXPECT_LE(strip->mapTo(&app.root(), QPoint(0, strip->height())).y(), app.mainWindow()->mapTo(&app.root(), QPoint(0, 0)).y());
    EXPECT_EQ(app.services().authClient().user()->primaryEmail, QStringLiteral("pilot@example.com"));
    // A sheet over the whole window (a briefing, a confirmation) covers the pages, never the strip.
    ConfirmDialog* dialog = ConfirmDialog::open(app.mainWindow(), QStringLiteral("Delete?"), QStringLiteral("Gone for good."), QStringLiteral("Delete"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_GE(dialog->mapTo(&app.root(), QPoint(0, 0)).y(), strip->mapTo(&app.root(), QPoint(0, strip->height())).y());
    EXPECT_TRUE(strip->isVisible());
    dialog->dismiss();
    app.quit(m_services);
}

} // namespace
} // namespace qm
