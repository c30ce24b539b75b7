#pragma once

#include "e2e/demo_pack.h"
#include "local_flavour/local_app.h"
#include "presentation/common/app_router.h"
#include "presentation/common/main_window.h"
#include "support/app_data_dir_test.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace qm::test {

// The whole local stack for a test that flies the demonstration flight: the real services with
// the small demonstration pack, a receiver simulator process the test starts, and the gallery
// folder its screens go to as <prefix>__<step>.png.
class DemoFlightTest : public AppDataDirTest {
protected:
    explicit DemoFlightTest(QString galleryPrefix) : m_prefix(std::move(galleryPrefix)) {}

    void SetUp() override
    {
        AppDataDirTest::SetUp();
        QString output;
        ASSERT_TRUE(m_services.start({}, &output)) << output.toStdString();
        ASSERT_TRUE(buildDemoPack(m_sources.path(), m_services.packDir(), &output)) << output.toStdString();
        m_gallery = qEnvironmentVariable("QM_JOURNEY_GALLERY", QStringLiteral(QM_JOURNEY_GALLERY));
        QDir().mkpath(m_gallery);
    }
    void TearDown() override
    {
        if (m_receiver.state() != QProcess::NotRunning) {
            m_receiver.terminate();
            m_receiver.waitForFinished(5'000);
        }
        AppDataDirTest::TearDown();
    }

    // The whole window as the pilot sees it, after the given time for it to settle.
    void shot(LocalApp& app, const QString& step, int settleMs = 300)
    {
        LocalApp::pumpEvents(settleMs);
        const QString file = QDir(m_gallery).filePath(QStringLiteral("%1__%2.png").arg(m_prefix, step));
        EXPECT_TRUE(app.root().grab().save(file)) << file.toStdString();
    }

    static void goTo(LocalApp& app, const QString& location) { app.mainWindow()->router()->go(location); }

    // Installs the pack's aviation database from the map's get-started offer, as a pilot does.
    // The screen rebuilds its cards as its update check answers, and a tap on a card that is
    // being replaced is lost: the pilot taps again. False when it never installs.
    static bool installAviationDataFromTheOffer(LocalApp& app)
    {
        if (!app.click(QStringLiteral("key_map_get_started_button"))) {
            return false;
        }
        const auto downloading = [&app] {
            QWidget* progress = app.find(QStringLiteral("data_status_progress"));
            QWidget* done = app.find(QStringLiteral("key_data_aviation_installed_version"));
            return (progress && progress->isVisible()) || (done && done->isVisible());
        };
        for (int tap = 0; tap < 5 && !downloading(); ++tap) {
            if (!app.click(QStringLiteral("key_data_download_aviation"))) {
                return false;
            }
            waitUntil(downloading, 5'000);
        }
        return app.waitFor(QStringLiteral("key_data_aviation_installed_version"), 60'000) != nullptr;
    }

    LocalServices m_services;
    QTemporaryDir m_sources;
    QProcess m_receiver;
    QString m_gallery;

private:
    QString m_prefix;
};

} // namespace qm::test
