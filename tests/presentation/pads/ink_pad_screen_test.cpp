/*
 * Drives the ink pad editor with simulated mouse, pen and key input, and reads the result back
 * from storage to see what was really saved. Input lands on the canvas, the screen gathers it as
 * strokes and fills, and an autosave writes them once the manual clock has passed a pause since
 * the last change. The saving itself is asynchronous, so tests advance the clock and then wait for
 * the outcome. Closing the screen or changing the user writes unsaved ink at once. The last test
 * reaches the editor through the router instead of building it directly.
 */
#include "core/preferences/preferences_store.h"
#include "data/pads/scratchpad_pads_repository.h"
#include "data/sync/sync_test_fixture.h"
#include "presentation/common/app_router.h"
#include "presentation/pads/ink_canvas.h"
#include "presentation/pads/ink_pad_screen.h"
#include "presentation/pads/pad_fill_layout.h"
#include "presentation/pads/pad_list_screen.h"
#include "presentation/pads/pad_routes.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointingDevice>
#include <QPushButton>
#include <QTabletEvent>
#include <QTest>
#include <QToolButton>

namespace qm {
namespace {

using test::waitUntil;

class InkPadScreenTest : public test::SyncTestFixture {
protected:
    // The screen is deleted here, before the base fixture takes down the cache and sync it works
    // with, because closing may still write unsaved ink. A test that has deleted the screen itself
    // must set the pointer to null.
    ~InkPadScreenTest() override { delete m_screen; }

    ScratchpadPadsRepository repository() { return ScratchpadPadsRepository(*m_convex, *m_cache, *m_sync, m_clock); }
    // Reads through a new repository, so a comparison shows what the store holds and not what the
    // screen has in memory.
    ScratchpadPad stored(const QString& id)
    {
        ScratchpadPadsRepository repo = repository();
        return run(repo.getPad(id)).value();
    }
    // Creates the pad, then builds the screen from its stored form, as content that has been
    // through the store. Events are processed before the canvas is used, so that it has its
    // laid-out size.
    InkPadScreen* open(PadTemplate t = PadTemplate::craft, const QString& content = {})
    {
        ScratchpadPadsRepository repo = repository();
        m_id = run(repo.createPad(QStringLiteral("Pad"), t, content)).value();
        m_screen = new InkPadScreen(stored(m_id), repository(), m_clock);
        m_screen->resize(640, 556);
        m_screen->show();
        QApplication::processEvents();
        m_canvas = m_screen->canvas();
        return m_screen;
    }
    void mouse(QEvent::Type type, QPointF at)
    {
        // Qt gives no button for a move, since none changed, but lists the left one as held; on
        // release the left button is the cause and is no longer held.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, m_canvas->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(m_canvas, &event);
    }
    // Needs at least one point, as front() and back() are taken unchecked. The last point is sent
    // twice when there are several, once as a move and once as the release.
    void drag(std::vector<QPointF> points)
    {
        mouse(QEvent::MouseButtonPress, points.front());
        for (std::size_t i = 1; i < points.size(); ++i) {
            mouse(QEvent::MouseMove, points[i]);
        }
        mouse(QEvent::MouseButtonRelease, points.back());
    }
    // Positions are fractions of the canvas, like the stored ink points, so the tests do not
    // depend on how much room the toolbar leaves.
    QPointF at(double fx, double fy) const { return QPointF(fx * m_canvas->width(), fy * m_canvas->height()); }
    QToolButton* button(const char* key) const { return m_screen->findChild<QToolButton*>(QString::fromLatin1(key)); }

    InkPadScreen* m_screen = nullptr;
    InkCanvas* m_canvas = nullptr;
    QString m_id;
};

TEST_F(InkPadScreenTest, ATapLeavesADotAndADragPastTheEdgeIsClamped)
{
    open();
    QTest::mouseClick(m_canvas, Qt::LeftButton, {}, at(0.5, 0.5).toPoint());
    ASSERT_EQ(m_screen->strokes().size(), 1u);
    EXPECT_EQ(m_screen->strokes()[0].points.size(), 1u);
    EXPECT_EQ(m_screen->strokes()[0].width, InkStroke::thinWidth);
    // The drag ends 40 px past the right edge and 30 px above the top, which is stored as the
    // corner (1, 0).
    drag({at(0.9, 0.5), QPointF(m_canvas->width() + 40, -30)});
    ASSERT_EQ(m_screen->strokes().size(), 2u);
    EXPECT_EQ(m_screen->strokes()[1].points.back(), (InkPoint{1.0, 0.0}));
}

TEST_F(InkPadScreenTest, APenStrokeIsRecordedOnce)
{
    open();
    QPointingDevice pen(QStringLiteral("test pen"), 42, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    const auto send = [&](QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
        QTabletEvent event(type, &pen, pos, m_canvas->mapToGlobal(pos), 0.5, 0, 0, 0, 0, 0, Qt::NoModifier, Qt::LeftButton, buttons);
        QApplication::sendEvent(m_canvas, &event);
        // Qt sends a mouse event in place of a tablet event that is not accepted, and that would
        // draw the stroke a second time.
        EXPECT_TRUE(event.isAccepted());
    };
    send(QEvent::TabletPress, at(0.2, 0.2), Qt::LeftButton);
    send(QEvent::TabletMove, at(0.3, 0.3), Qt::LeftButton);
    send(QEvent::TabletRelease, at(0.3, 0.3), Qt::NoButton);
    QApplication::processEvents();
    ASSERT_EQ(m_screen->strokes().size(), 1u);
    // The press and the move give one point each; the release at the move's position adds none.
    EXPECT_EQ(m_screen->strokes()[0].points.size(), 2u);
}

TEST_F(InkPadScreenTest, TheEraserTakesOneStrokePerEventTheOldestFirstAndFillsOnlyOutOfReach)
{
    open(PadTemplate::craft, encodeStrokes({}, {{QStringLiteral("C"), QStringLiteral("KSEA")}}, std::nullopt));
    ASSERT_EQ(m_screen->fills().size(), 1u);
    // Three upright strokes that cross the height 0.4, the line the eraser follows below.
    for (double x : {0.6, 0.7, 0.8}) {
        drag({at(x, 0.3), at(x, 0.5)});
    }
    drag({at(0.61, 0.7), at(0.61, 0.8)}); // older of two near the tap below
    drag({at(0.62, 0.7), at(0.62, 0.8)});
    ASSERT_EQ(m_screen->strokes().size(), 5u);
    QTest::mouseClick(button("key_pad_eraser"), Qt::LeftButton);
    // The path meets the strokes at 0.6, 0.7 and 0.8 at separate events, so one goes at each. The
    // two strokes lower down, between 0.7 and 0.8 of the height, are out of reach: 5 - 3 = 2.
    drag({at(0.55, 0.4), at(0.6, 0.4), at(0.7, 0.4), at(0.8, 0.4), at(0.85, 0.4)});
    ASSERT_EQ(m_screen->strokes().size(), 2u);
    // 0.615 lies midway between the two remaining strokes. A single tap takes one of them, the
    // older at 0.61, which leaves the one at 0.62.
    QTest::mouseClick(m_canvas, Qt::LeftButton, {}, at(0.615, 0.75).toPoint());
    ASSERT_EQ(m_screen->strokes().size(), 1u);
    EXPECT_DOUBLE_EQ(m_screen->strokes()[0].points[0].x, 0.62);

    // A stroke over the fill is erased first; only then the fill.
    const QRectF fillBox = *padFillRect(PadTemplate::craft, m_screen->fills()[0], QSizeF(m_canvas->size()));
    // The button toggles: this click turns the eraser off so the next drag draws over the fill,
    // and the click after the drag turns it on again.
    QTest::mouseClick(button("key_pad_eraser"), Qt::LeftButton);
    const QPointF centre = fillBox.center();
    drag({centre - QPointF(5, 0), centre + QPointF(5, 0)});
    QTest::mouseClick(button("key_pad_eraser"), Qt::LeftButton);
    QTest::mouseClick(m_canvas, Qt::LeftButton, {}, centre.toPoint());
    EXPECT_EQ(m_screen->fills().size(), 1u);
    QTest::mouseClick(m_canvas, Qt::LeftButton, {}, centre.toPoint());
    EXPECT_TRUE(m_screen->fills().empty());
}

TEST_F(InkPadScreenTest, FiftyOneChangesFiftyUndosLeaveTheFirstAndDisableUndo)
{
    open();
    for (int i = 0; i < 51; ++i) {
        // The taps run from 0.01 to 0.76 of the width, far enough apart to be 51 separate strokes.
        QTest::mouseClick(m_canvas, Qt::LeftButton, {}, at(0.01 + i * 0.015, 0.5).toPoint());
    }
    ASSERT_EQ(m_screen->strokes().size(), 51u);
    // The history holds 50 steps, so the 51st change pushes out the oldest. Fifty undos then take
    // back strokes 51 to 2, and the first can no longer be undone.
    EXPECT_EQ(m_screen->undoDepth(), 50);
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(button("key_pad_undo")->isEnabled()) << i;
        QTest::mouseClick(button("key_pad_undo"), Qt::LeftButton);
    }
    EXPECT_EQ(m_screen->strokes().size(), 1u);
    EXPECT_FALSE(button("key_pad_undo")->isEnabled());
    // Ctrl+Z is undo too.
    QTest::mouseClick(m_canvas, Qt::LeftButton, {}, at(0.5, 0.9).toPoint());
    QTest::keyClick(m_screen, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(m_screen->strokes().size(), 1u);
}

TEST_F(InkPadScreenTest, InkIsSavedAfterAPauseAndAtOnceOnClose)
{
    // The pad starts with a plan id in its content. Saves rewrite that whole text, so the id is
    // checked again after them.
    open(PadTemplate::atis, encodeStrokes({}, {}, QStringLiteral("PLAN1")));
    QTest::mouseClick(m_canvas, Qt::LeftButton, {}, at(0.5, 0.5).toPoint());
    m_clock.advance(1000);
    QTest::mouseClick(m_canvas, Qt::LeftButton, {}, at(0.6, 0.5).toPoint());
    m_clock.advance(1400);
    // 2400 ms have passed since the first stroke but 1400 since the second. The pause restarts
    // with a new stroke, so nothing is stored until the further 100 ms complete 1500.
    EXPECT_TRUE(decodeStrokes(stored(m_id).content).empty());
    EXPECT_TRUE(button("key_pad_undo")->isEnabled());
    EXPECT_TRUE(m_screen->findChild<QWidget*>("key_pad_saving")->isVisible());
    m_clock.advance(100);
    ASSERT_TRUE(waitUntil([&] { return decodeStrokes(stored(m_id).content).size() == 2; }));
    EXPECT_TRUE(m_screen->findChild<QWidget*>("key_pad_saved")->isVisible());
    EXPECT_EQ(decodePadPlanFid(stored(m_id).content), QStringLiteral("PLAN1"));

    QTest::mouseClick(m_canvas, Qt::LeftButton, {}, at(0.7, 0.5).toPoint());
    QTest::mouseClick(button("key_pad_clear"), Qt::LeftButton);
    // Clearing counts as one change, so one undo brings back all three strokes.
    QTest::mouseClick(button("key_pad_undo"), Qt::LeftButton);
    m_clock.advance(1000);
    delete m_screen; // before the autosave: written at once
    // Keeps the fixture's destructor from deleting the screen again.
    m_screen = nullptr;
    // No wait is needed: the ink was written before the delete returned.
    EXPECT_EQ(decodeStrokes(stored(m_id).content).size(), 3u);
    EXPECT_EQ(decodePadPlanFid(stored(m_id).content), QStringLiteral("PLAN1"));
}

TEST_F(InkPadScreenTest, AFailedSaveSaysSoAndKeepsThePadDirty)
{
    open();
    // A pilot change writes what is unsaved while the rows are still the leaving pilot's ...
    QTest::mouseClick(m_canvas, Qt::LeftButton, {}, at(0.5, 0.5).toPoint());
    m_cache->setCurrentUser(std::nullopt);
    // The clock has not moved, so this save came from the change of user and not from the
    // autosave.
    EXPECT_FALSE(m_screen->isDirty());
    // ... and a save with nobody signed in fails.
    QTest::mouseClick(m_canvas, Qt::LeftButton, {}, at(0.6, 0.5).toPoint());
    m_clock.advance(InkPadScreen::kAutosaveDelayMs);
    ASSERT_TRUE(waitUntil([&] { return !m_screen->isSaving(); }));
    auto* failed = m_screen->findChild<QLabel*>("key_pad_save_failed");
    EXPECT_TRUE(failed->isVisible());
    EXPECT_EQ(failed->text(), QStringLiteral("Saving failed — will retry"));
    EXPECT_TRUE(m_screen->isDirty());
    // The message hides after 2 s while the pad stays dirty; its going away does not mean the ink
    // was saved.
    m_clock.advance(2000);
    EXPECT_FALSE(failed->isVisible());
    m_cache->setCurrentUser(QStringLiteral("user_a"));
    // Just the first stroke is stored, written while user_a was still current; the second belongs
    // to the save that failed.
    EXPECT_EQ(decodeStrokes(stored(m_id).content).size(), 1u);
}

TEST_F(InkPadScreenTest, InkDrawnBeforeAKillIsInTheFileAtTheNextStart)
{
    open();
    drag({at(0.2, 0.2), at(0.4, 0.4)});
    m_clock.advance(2000);
    // The autosave's text is made on a worker within moments of its start, well before 2 s.
    ASSERT_TRUE(waitUntil([&] { return !m_screen->isSaving() && !m_screen->isDirty(); }));
    // A second connection, as the next start would open it.
    UserDataCache next(m_dir.path(), m_clock);
    next.setCurrentUser(QStringLiteral("user_a"));
    // Reads the raw row through the new connection and converts it here, so nothing held in memory
    // by the first cache can stand in for the file.
    const std::optional<qm::Row> row = run(next.getScratchpadRow(m_id));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(decodeStrokes(ScratchpadPadsRepository::padFromRow(*row).content).size(), 1u);
}

TEST_F(InkPadScreenTest, ASessionEndingWithUnsavedInkLeavesItInTheFile)
{
    open();
    drag({at(0.2, 0.2), at(0.4, 0.4)});
    // The clock is not advanced, so the autosave has no chance to run. The ink must be written
    // under user_a before user_b takes over, or it would be missing on the switch back.
    m_cache->setCurrentUser(QStringLiteral("user_b"));
    m_cache->setCurrentUser(QStringLiteral("user_a"));
    EXPECT_EQ(decodeStrokes(stored(m_id).content).size(), 1u);
}

TEST_F(InkPadScreenTest, AHoldingPadFromThePickerOpensInTheInkEditorAndIsListedJustNow)
{
    PreferencesStore preferences(QDir(m_dir.path()).filePath(QStringLiteral("prefs.json")));
    AppRouter router(preferences);
    registerPadRoutes(router, PadRouteServices{*m_convex, *m_cache, *m_sync, preferences, m_clock});
    router.resize(900, 700);
    router.show();
    router.go(QStringLiteral("/scratchpad"));
    QApplication::processEvents();
    auto* list = router.findChild<PadListScreen*>();
    ASSERT_NE(list, nullptr);
    list->showTemplatePicker();
    QApplication::processEvents();
    auto* hold = router.findChild<QPushButton*>(QStringLiteral("key_template_hold"));
    ASSERT_NE(hold, nullptr);
    QTest::mouseClick(hold, Qt::LeftButton);
    // The pad is created before the editor opens, so the new location has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return router.currentLocation() == QStringLiteral("/scratchpad/pad"); }));
    auto* editor = router.findChild<InkPadScreen*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->title(), QStringLiteral("Holding"));
    EXPECT_EQ(editor->canvas()->padTemplate(), PadTemplate::hold);
    // Back on the list, the subtitle is updated by a reload that takes time. The labels are
    // therefore searched afresh on each try, and the clock has stood still, which keeps the text
    // at just now.
    router.pop();
    ASSERT_TRUE(waitUntil([&] {
        QApplication::processEvents();
        for (auto* label : router.findChildren<QLabel*>()) {
            if (label->objectName().startsWith(QStringLiteral("pad_subtitle_")) && label->text() == QStringLiteral("Holding · just now")) {
                return true;
            }
        }
        return false;
    }));
    // The reload's backend call ends before the client goes.
    QTest::qWait(300);
}

} // namespace
} // namespace qm
