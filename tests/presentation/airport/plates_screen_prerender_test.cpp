#include "bench/support/plate_like_pdf_generator.h"
#include "core/utils/clock.h"
#include "data/plates/pdf_render_workers.h"
#include "data/plates/plate_picture_cache.h"
#include "presentation/airport/airport_details_pane.h"
#include "presentation/airport/plates_screen.h"
#include "presentation/airport/plates_screen_rig.h"
#include "presentation/plates/pdf_page_view.h"
#include "presentation/plates/plate_page_sizes.h"
#include "presentation/plates/plate_prerenderer.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::PlatesScreenRig;
using test::waitUntil;

class PlatesScreenPrerenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatePictureCache::shared().clear();
        m_rig.world->airports = {test::platesRigSeattle()};
        m_rig.world->platesIndexedUnder = QStringLiteral("SEA");
        const struct {
            const char* id;
            PlateType type;
        } plates[] = {{"ILS16L", PlateType::approach}, {"AD", PlateType::airportDiagram}, {"SID1", PlateType::sid}, {"STAR1", PlateType::star}};
        for (const auto& p : plates) {
            Plate plate;
            plate.id = QString::fromLatin1(p.id);
            plate.name = plate.id;
            plate.type = p.type;
            plate.pdfName = plate.id + QStringLiteral(".PDF");
            plate.pdfPath = m_dir.filePath(plate.pdfName);
            bench::writePlateLikePdf(*plate.pdfPath, 120, 20);
            m_rig.world->plates.push_back(plate);
        }
    }
    void TearDown() override { PlatePictureCache::shared().clear(); }

    PlatesScreen& openSeattle()
    {
        PlatesScreenServices extra;
        extra.backgroundRenders = &m_background;
        PlatesScreen& screen = m_rig.open(std::nullopt, std::move(extra));
        // Focus reaches a row only in the active window.
        m_rig.window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&m_rig.window));
        screen.selectFromResults(QStringLiteral("SEA"), QStringLiteral("KSEA"));
        EXPECT_TRUE(waitUntil([&] { return screen.airportBloc().state().selectedAirport.has_value() && !screen.isLoadingPlates(); }));
        return screen;
    }
    void showTab(AirportDetailsPane::Page page)
    {
        m_rig.window.findChild<QTabBar*>(QStringLiteral("airport_tabs"))->setCurrentIndex(page);
    }
    // The plate's whole-page picture is held (a letter page).
    bool wholeHeld(int plate) const
    {
        return PlatePictureCache::shared()
            .find(PlatePictureCache::fileIdentity(*m_rig.world->plates[size_t(plate)].pdfPath), 0, PlatePageSizes::wholePageSize({612, 792}))
            .has_value();
    }
    // A picture of the plate smaller than the whole page is held (the view's, whatever its size).
    bool readableHeld(int plate) const
    {
        return PlatePictureCache::shared()
            .findClosest(PlatePictureCache::fileIdentity(*m_rig.world->plates[size_t(plate)].pdfPath), 0, QSize(600, 776), 0.9)
            .has_value();
    }
    QWidget* row(const char* id) const { return m_rig.window.findChild<QWidget*>(QStringLiteral("plate_row_") + QString::fromLatin1(id)); }

    test::TempDir m_dir;
    PdfRenderWorkers m_background{QStringLiteral(QM_PDF_RENDER_HELPER), 2, nullptr, PdfRenderWorkers::Role::Background};
    ManualClock m_clock;
    PlatesScreenRig m_rig{m_clock};
};

} // namespace

// Shown, the Plates tab draws the diagram and the approach ahead; the first picture of a row the
// pointer rests on or Tab reaches is drawn next. Nothing is drawn while another tab is shown.
TEST_F(PlatesScreenPrerenderTest, ThePlatesTabDrawsTheLikelyPlatesAndTheRowsPointedAt)
{
    PlatesScreen& screen = openSeattle();
    ASSERT_TRUE(screen.prerenderer());
    QCoreApplication::processEvents();
    EXPECT_EQ(screen.prerenderer()->drawn(), 0) << "the Info tab is shown";
    showTab(AirportDetailsPane::plates);
    ASSERT_TRUE(waitUntil([&] { return screen.prerenderer()->isIdle() && screen.prerenderer()->drawn() > 0; }));
    EXPECT_TRUE(wholeHeld(1)) << "the diagram";
    EXPECT_TRUE(wholeHeld(0)) << "the approach";
    EXPECT_FALSE(wholeHeld(2) || wholeHeld(3) || readableHeld(2) || readableHeld(3));

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(row("SID1"), &enter);
    ASSERT_TRUE(waitUntil([&] { return screen.prerenderer()->isIdle() && readableHeld(2); })) << "pointed at";
    row("STAR1")->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return screen.prerenderer()->isIdle() && readableHeld(3); })) << "reached with Tab";
    EXPECT_FALSE(wholeHeld(2) || wholeHeld(3)) << "a row pointed at gets its first picture only";
}

// Opening a plate (Enter on a row Tab reached) drops what waits to be drawn ahead: at most the
// picture under way is finished.
TEST_F(PlatesScreenPrerenderTest, OpeningAPlateDropsWhatWaitsToBeDrawnAhead)
{
    PlatesScreen& screen = openSeattle();
    showTab(AirportDetailsPane::plates);
    QWidget* diagram = row("AD");
    ASSERT_TRUE(diagram);
    diagram->setFocus(Qt::TabFocusReason);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(diagram, &enter);
    ASSERT_TRUE(waitUntil([&] { return screen.prerenderer()->isIdle(); }));
    EXPECT_LE(screen.prerenderer()->drawn(), 1);
}

// The airport screen closed while a plate is drawn ahead: the picture under way ends with nothing
// left waiting for it.
TEST_F(PlatesScreenPrerenderTest, ClosingTheScreenWhileDrawingAheadIsClean)
{
    PlatesScreen& screen = openSeattle();
    showTab(AirportDetailsPane::plates);
    const QString identity = PlatePictureCache::fileIdentity(*m_rig.world->plates[1].pdfPath);
    ASSERT_TRUE(waitUntil([&] {
        return PlatePrerenderer::pictureUnderWay(identity, 0, PlatePageSizes::wholePageSize({612, 792}), 1.0).has_value();
    }));
    delete &screen;
    m_rig.screen = nullptr;
    EXPECT_TRUE(waitUntil([&] { return !PlatePrerenderer::pictureUnderWay(identity, 0, PlatePageSizes::wholePageSize({612, 792}), 1.0); }));
}

} // namespace qm
