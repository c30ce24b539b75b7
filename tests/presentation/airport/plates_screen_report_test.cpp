/*
 * Reports a fuel price through the airport screen's sheet and checks the message the pilot gets.
 * The test runs once online and once offline, each time typing a price, pressing submit and
 * waiting for the wording that fits.
 */
#include "presentation/airport/plates_screen.h"

#include "presentation/airport/plates_screen_rig.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/message_area.h"
#include "presentation/fbo/fbo_test_rig.h"
#include "support/recording_url_launcher.h"
#include "support/run_task.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace qm {
namespace {

// Supplies the clock and the FBO repository that the screen is given below.
class PlatesScreenReportTest : public test::FboTestRig {};

// A stored report thanks the pilot in words that say whether it went out or waits for the network.
TEST_F(PlatesScreenReportTest, TheMessageSaysWhetherTheReportWentOut)
{
    for (const bool online : {true, false}) {
        // A new rig for each pass, so the first pass's message can't satisfy the second pass's
        // check.
        test::PlatesScreenRig rig(m_clock);
        rig.world->airports = {test::platesRigSeattle()};
        test::RecordingUrlLauncher launcher;
        PlatesScreenServices services;
        services.fbo = &m_repository;
        services.launcher = &launcher;
        services.isOnline = [online] { return online; };
        services.isSignedIn = [] { return true; };
        PlatesScreen& screen = rig.open(std::nullopt, std::move(services));
        Fbo fbo;
        fbo.id = 1;
        fbo.airportId = QStringLiteral("SEA");
        fbo.name = QStringLiteral("Signature Flight Support");
        screen.reportPrice(fbo, std::nullopt);
        // The sheet may not be there as soon as reportPrice returns, so the test waits for its
        // price field before typing.
        ASSERT_TRUE(test::waitUntil([&] { return rig.window.findChild<QLineEdit*>("key_fuel_correction_price") != nullptr; }, 5000));
        auto* field = rig.window.findChild<QLineEdit*>("key_fuel_correction_price");
        QTest::keyClicks(field, QStringLiteral("6.10"));
        QTest::mouseClick(rig.window.findChild<QPushButton*>("key_fuel_correction_submit"), Qt::LeftButton);
        const QString expected = online ? QStringLiteral("Thanks — price submitted") : QStringLiteral("Saved — will submit when you're back online");
        ASSERT_TRUE(test::waitUntil([&] { return MessageArea::of(&screen)->text() == expected; }, 5000)) << online;
        // Loading must end before the rig is destroyed at the close of this pass.
        ASSERT_TRUE(test::waitUntil([&] { return !screen.isLoadingFbos(); }, 5000));
    }
}

} // namespace
} // namespace qm
