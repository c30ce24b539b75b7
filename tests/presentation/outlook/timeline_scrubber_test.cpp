/*
 * Checks the forecast timeline, first the plain functions that build frames, snap offsets and make
 * labels, then the widget through mouse, keys, accessibility actions and a manual clock. The
 * scrubber does not decide the offset by itself: it reports a choice with its changed signal and
 * shows it as pending until the owner passes the same value back through setInputs. The tests
 * therefore play the owner, and a signal spy counts the reports. Playback steps follow the manual
 * clock, so a test can stop one millisecond short of a step.
 */
#include "presentation/outlook/timeline_scrubber.h"

#include "domain/weather/weather_overlay.h"
#include "presentation/app/app_lifecycle_wrapper.h"
#include "support/fake_wake_lock.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QAccessible>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace qm {
namespace {

// With noon as the start the labels are easy to work out: an offset of 90 reads 1330Z.
const QDateTime kNoonUtc(QDate(2025, 6, 4), QTime(12, 0), Qt::UTC);

TEST(TimelineFrames, TheFramesAreTheUnionOfTheLaddersOfTheLayersOn)
{
    // With no layer on, the radar ladder is used rather than an empty list. For a union the frames
    // come out in rising order with shared steps listed once, and where one ladder holds the steps
    // of the other the result is simply the larger one.
    const std::vector<int> radar(radarFrameLadder.begin(), radarFrameLadder.end());
    EXPECT_EQ(buildTimelineFrameMinutes(false, false, false, false), radar);
    EXPECT_EQ(buildTimelineFrameMinutes(false, true, true, false),
        (std::vector<int>{0, 30, 60, 90, 120, 180, 240, 300, 360, 480, 600, 720, 1080, 1440, 2880, 4320}));
    EXPECT_EQ(buildTimelineFrameMinutes(true, false, false, true), windFrameLadder);
    EXPECT_EQ(buildTimelineFrameMinutes(true, false, false, false), cloudVisFrameLadder);
}

TEST(TimelineFrames, SnapsToTheNearestFrameTheEarlierOnATie)
{
    const std::vector<int> frames{0, 30, 60};
    // 45 is 15 away from both 30 and 60, so the earlier wins; 46 is 14 from 60 and 16 from 30.
    // Offsets outside the list go to its nearest end.
    EXPECT_EQ(timelineSnap(frames, 45), 30);
    EXPECT_EQ(timelineSnap(frames, 46), 60);
    EXPECT_EQ(timelineSnap(frames, -100), 0);
    EXPECT_EQ(timelineSnap(frames, 1000), 60);
}

TEST(TimelineFrames, ClockLabelsRoundNowToTheMinute)
{
    const QDate day(2025, 6, 4);
    // Half a minute rounds up: 13:59:30 reads 1400Z and 13:59:29 reads 1359Z. Offsets of whole
    // days come back to the same clock time, so 1440 and 2880 from 14:02 both read 1402Z.
    const struct {
        QTime now;
        int offset;
        const char* label;
    } cases[] = {
        {QTime(13, 59, 30), 0, "NOW · 1400Z"},
        {QTime(13, 59, 29), 0, "NOW · 1359Z"},
        {QTime(14, 2), 30, "+0.5h · 1432Z"},
        {QTime(14, 2), 90, "+1.5h · 1532Z"},
        {QTime(14, 2), 1440, "+24h · 1402Z"},
        {QTime(14, 2), 2880, "+48h · 1402Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(timelineOffsetLabel(c.offset, QDateTime(day, c.now, Qt::UTC)), QString::fromUtf8(c.label)) << c.label;
    }
}

TEST(TimelineFrames, DaySegmentsFollowUtcDays)
{
    // Wednesday 4 June 2025, 22:00 UTC, over 18 hours.
    const auto segments = timelineDaySegments(QDateTime(QDate(2025, 6, 4), QTime(22, 0), Qt::UTC), 1080);
    // Midnight is 120 minutes after 22:00, so the first segment ends at 120/1080 of the track,
    // about 0.11, and the second starts at that same fraction. Segments are given as fractions of
    // the span, not as minutes.
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0], (TimelineDaySegment{0.0, 120.0 / 1080, QStringLiteral("TODAY")}));
    EXPECT_EQ(segments[1], (TimelineDaySegment{120.0 / 1080, 1.0, QStringLiteral("THU 5")}));
    // A span of zero gives no segments at all.
    EXPECT_TRUE(timelineDaySegments(kNoonUtc, 0).empty());
    // Three days from Saturday 31 May end on Tuesday 3 June, so the day number must follow the
    // change of month.
    EXPECT_EQ(timelineDaySegments(QDateTime(QDate(2025, 5, 31), QTime(12, 0), Qt::UTC), 4320).back().label, QStringLiteral("TUE 3"));
}

TEST(TimelineFrames, ThePillStaysOnTheTrack)
{
    // The default pill is 56 px wide, so its centre is held between 28 and 300 - 28 = 272.
    EXPECT_DOUBLE_EQ(TimelineScrubber::pillCentreX(300, 0.0), 28.0);
    EXPECT_DOUBLE_EQ(TimelineScrubber::pillCentreX(300, 1.0), 272.0);
    EXPECT_DOUBLE_EQ(TimelineScrubber::pillCentreX(300, 0.5), 150.0);
    // Narrower than 56 px the clamp's bounds would cross: the pill centres on the track.
    EXPECT_DOUBLE_EQ(TimelineScrubber::pillCentreX(50, 0.0), 25.0);
    EXPECT_DOUBLE_EQ(TimelineScrubber::pillCentreX(50, 1.0), 25.0);
    // A wide label keeps its whole width on the track.
    EXPECT_DOUBLE_EQ(TimelineScrubber::pillCentreX(300, 0.0, 90), 45.0);
    // With a 90 px label on an 80 px track the bounds would be 45 and 35, so the centre falls back
    // to 80 / 2 = 40.
    EXPECT_DOUBLE_EQ(TimelineScrubber::pillCentreX(80, 1.0, 90), 40.0);
}

// Shows a scrubber with four frames and the owner at offset 0. A test that wants the owner to
// follow a choice must call setInputs itself; until then the choice remains pending.
class TimelineScrubberTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_scrubber.resize(420, 90);
        m_scrubber.setInputs(m_frames, 0, std::nullopt, false);
        m_scrubber.show();
        // Lets the show and resize take effect, since the tests work out their click positions
        // from the track's real width.
        QCoreApplication::processEvents();
    }
    // The x position picks the frame: kTrackInset from the left edge is the first frame and the
    // same distance from the right edge is the last.
    void clickTrack(double x) { QTest::mouseClick(m_scrubber.track(), Qt::LeftButton, {}, QPoint(static_cast<int>(x), 26)); }
    double trackWidth() const { return m_scrubber.track()->width(); }
    QString glyph() const
    {
        // The pause glyph is looked up by its object name; when there is no such widget the answer
        // is play.
        return m_scrubber.findChild<QWidget*>(QStringLiteral("key_timeline_pause_glyph")) ? QStringLiteral("pause") : QStringLiteral("play");
    }

    // Declaration order matters: the scrubber is built with the clock, and the spy connects to the
    // scrubber.
    ManualClock m_clock{kNoonUtc.toMSecsSinceEpoch()};
    std::vector<int> m_frames{0, 30, 60, 90};
    TimelineScrubber m_scrubber{m_clock};
    QSignalSpy m_changes{&m_scrubber, &TimelineScrubber::changed};
};

TEST_F(TimelineScrubberTest, TapsSnapToFramesAndAChoiceShowsUntilTheOwnerEchoesIt)
{
    clickTrack(TimelineScrubber::kTrackInset);
    EXPECT_EQ(m_changes.count(), 0); // the selected frame reports nothing
    clickTrack(trackWidth() - TimelineScrubber::kTrackInset);
    ASSERT_EQ(m_changes.count(), 1);
    // takeFirst also removes the signal from the spy, so the next count starts again from zero.
    EXPECT_EQ(m_changes.takeFirst().at(0).toInt(), 90);
    EXPECT_EQ(m_scrubber.displayedOffset(), 90);
    EXPECT_EQ(m_scrubber.findChild<QWidget*>(QStringLiteral("key_timeline_time_label"))->property("text").toString(),
        QStringLiteral("+1.5h · 1330Z"));
    // The owner still passes 0: the choice stays shown.
    m_scrubber.setInputs(m_frames, 0, QStringLiteral("Radar NOW"), false);
    EXPECT_EQ(m_scrubber.displayedOffset(), 90);
    // The owner now passes the chosen value, which settles the choice: nothing is pending and 90
    // is shown as the owner's own offset.
    m_scrubber.setInputs(m_frames, 90, QStringLiteral("Radar +1.5h"), false);
    EXPECT_EQ(m_scrubber.pendingOffset(), std::nullopt);
    EXPECT_EQ(m_scrubber.displayedOffset(), 90);
}

TEST_F(TimelineScrubberTest, PlaybackStepsEveryTwoSecondsWrapsHoldsWhileLoadingAndStopsInTheBackground)
{
    // Starting on the last frame makes the first step the one that wraps.
    m_scrubber.setInputs(m_frames, 90, std::nullopt, false);
    QTest::mouseClick(m_scrubber.findChild<QWidget*>(QStringLiteral("key_timeline_play")), Qt::LeftButton);
    EXPECT_TRUE(m_scrubber.isPlaying());
    EXPECT_EQ(glyph(), QStringLiteral("pause"));
    // One millisecond short of the 2000 ms step; the advance by 1 below completes it.
    m_clock.advance(1999);
    EXPECT_EQ(m_changes.count(), 0);
    m_clock.advance(1);
    ASSERT_EQ(m_changes.count(), 1);
    EXPECT_EQ(m_changes.takeFirst().at(0).toInt(), 0); // wrapped from the last frame
    m_scrubber.setInputs(m_frames, 0, std::nullopt, true);
    // Three step lengths pass without a report, and playback is not stopped by this: it goes on to
    // 30 once loading ends.
    m_clock.advance(6000);
    EXPECT_EQ(m_changes.count(), 0); // holds its frame while loading
    m_scrubber.setInputs(m_frames, 0, std::nullopt, false);
    m_clock.advance(2000);
    ASSERT_EQ(m_changes.count(), 1);
    EXPECT_EQ(m_changes.takeFirst().at(0).toInt(), 30);

    // The signal is emitted by hand, because the test application does not really go into the
    // background.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
    EXPECT_FALSE(m_scrubber.isPlaying());
    EXPECT_EQ(glyph(), QStringLiteral("play"));
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    // Five step lengths after the return, to show that becoming active does not resume playback.
    m_clock.advance(10'000);
    EXPECT_EQ(m_changes.count(), 0);
    EXPECT_FALSE(m_scrubber.isPlaying());
}

TEST_F(TimelineScrubberTest, WithOneFramePlayDoesNothingButShowsPause)
{
    m_scrubber.setInputs({0}, 0, std::nullopt, false);
    m_scrubber.togglePlay();
    EXPECT_EQ(glyph(), QStringLiteral("pause"));
    // Three step lengths pass, but the sole frame is the one already shown, so there is no change
    // to report.
    m_clock.advance(6000);
    EXPECT_EQ(m_changes.count(), 0);
    m_scrubber.togglePlay();
    EXPECT_EQ(glyph(), QStringLiteral("play"));
}

TEST_F(TimelineScrubberTest, LosingTheOwnersFrameCommitsTheNearestAfterTheNextFrame)
{
    const std::vector<int> withDays{0, 30, 60, 90, 1440, 2880};
    m_scrubber.setInputs(withDays, 1440, std::nullopt, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_changes.count(), 0);
    // The day frames vanish while the owner still says 1440. The nearest frame left is 90, and it
    // is reported from the event loop rather than from inside setInputs, which is why the count is
    // checked on both sides of processEvents.
    m_scrubber.setInputs(m_frames, 1440, std::nullopt, false);
    EXPECT_EQ(m_changes.count(), 0); // not before the frame is drawn
    QCoreApplication::processEvents();
    ASSERT_EQ(m_changes.count(), 1);
    EXPECT_EQ(m_changes.takeFirst().at(0).toInt(), 90);
}

TEST_F(TimelineScrubberTest, ArrowKeysStepAndDragsShowTheFrameUnderThePointer)
{
    m_scrubber.stepFrame(-1);
    EXPECT_EQ(m_changes.count(), 0); // already at the first frame
    QTest::keyClick(&m_scrubber, Qt::Key_Right);
    ASSERT_EQ(m_changes.count(), 1);
    EXPECT_EQ(m_changes.takeFirst().at(0).toInt(), 30);
    // pressAt and dragTo act as a held pointer, with no release, so the drag offset is shown but
    // not reported.
    m_scrubber.pressAt(trackWidth() / 2);
    m_scrubber.dragTo(trackWidth() - TimelineScrubber::kTrackInset);
    EXPECT_EQ(m_scrubber.dragOffset(), 90);
    EXPECT_EQ(m_scrubber.displayedOffset(), 90);
    m_scrubber.cancelDrag();
    // Cancelling uncovers the choice made with the arrow key, still pending because the owner has
    // not echoed it, and not the owner's 0.
    EXPECT_EQ(m_scrubber.displayedOffset(), 30);
    EXPECT_EQ(m_changes.count(), 0);
}

// Assistive technology finds one slider with the pill's text as its value and a step to the later
// or earlier frame only while there is one.
TEST_F(TimelineScrubberTest, TheTrackIsASliderThatStepsBetweenFrames)
{
    QAccessibleInterface* track = QAccessible::queryAccessibleInterface(m_scrubber.track());
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->role(), QAccessible::Slider);
    EXPECT_EQ(track->text(QAccessible::Name), QStringLiteral("Forecast time"));
    EXPECT_EQ(track->text(QAccessible::Value), m_scrubber.timeLabel());
    QAccessibleActionInterface* actions = track->actionInterface();
    ASSERT_NE(actions, nullptr);
    // On the first frame there is no earlier one, so the decrease action is absent.
    EXPECT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::increaseAction()});
    actions->doAction(QAccessibleActionInterface::increaseAction());
    ASSERT_EQ(m_changes.count(), 1);
    EXPECT_EQ(m_changes.takeFirst().at(0).toInt(), 30);
    // Both steps are offered before the owner has echoed 30: the actions go by the frame shown,
    // pending or not.
    EXPECT_EQ(actions->actionNames(),
              (QStringList{QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()}));
    // The owner follows each choice up to the last frame.
    for (const int offset : {30, 60, 90}) {
        m_scrubber.setInputs(m_frames, offset, std::nullopt, false);
        // From 30 the action picks 60 and from 60 it picks 90, which the next pass echoes. At 90
        // there is no later frame, and the spy is left empty for the final step down to 60.
        if (offset < 90) {
            actions->doAction(QAccessibleActionInterface::increaseAction());
            m_changes.clear();
        }
    }
    EXPECT_EQ(track->text(QAccessible::Value), m_scrubber.timeLabel());
    EXPECT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::decreaseAction()});
    actions->doAction(QAccessibleActionInterface::decreaseAction());
    ASSERT_EQ(m_changes.count(), 1);
    EXPECT_EQ(m_changes.takeFirst().at(0).toInt(), 60);
}

TEST(TimelineScrubberLifecycleTest, MinimisingTheWindowStopsPlaybackThoughTheDesktopOnlySaysInactive)
{
    // The clock and the wake lock come before the window, so they outlive the widgets built with
    // them.
    ManualClock clock{kNoonUtc.toMSecsSinceEpoch()};
    test::FakeWakeLock wakeLock;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* scrubber = new TimelineScrubber(clock);
    column->addWidget(scrubber);
    // The fixture's scrubber stands alone; this one sits inside the lifecycle wrapper, so a change
    // of the window's state can reach it.
    layout->addWidget(new AppLifecycleWrapper(content, wakeLock));
    window.resize(480, 120);
    window.show();
    QCoreApplication::processEvents();
    scrubber->setInputs({0, 30, 60, 90}, 0, std::nullopt, false);
    QSignalSpy changes(scrubber, &TimelineScrubber::changed);
    scrubber->togglePlay();
    ASSERT_TRUE(scrubber->isPlaying());

    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive); // focus elsewhere: plays on
    EXPECT_TRUE(scrubber->isPlaying());
    // No hidden state is emitted here: the change of window state alone stops playback, before any
    // events are processed.
    window.setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(scrubber->isPlaying());
    clock.advance(10'000);
    EXPECT_EQ(changes.count(), 0);
    window.setWindowState(Qt::WindowNoState);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(scrubber->isPlaying()) << "it does not start again on return";
}

TEST_F(TimelineScrubberTest, EscapeOrAMoveWithoutTheButtonCancelsADragUnreported)
{
    // A press without a release. The drag begins with the press itself, so 90 is shown before any
    // movement.
    QTest::mousePress(m_scrubber.track(), Qt::LeftButton, {}, QPoint(static_cast<int>(trackWidth() - TimelineScrubber::kTrackInset), 26));
    ASSERT_EQ(m_scrubber.dragOffset(), 90);
    QTest::keyClick(&m_scrubber, Qt::Key_Escape);
    EXPECT_FALSE(m_scrubber.dragOffset());
    EXPECT_EQ(m_scrubber.displayedOffset(), 0);

    m_scrubber.pressAt(trackWidth() - TimelineScrubber::kTrackInset);
    ASSERT_EQ(m_scrubber.dragOffset(), 90);
    // A move with no button held means the press ended without its release being seen. The drag is
    // dropped instead of following the pointer to x = 40.
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 26), m_scrubber.track()->mapToGlobal(QPointF(40, 26)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_scrubber.track(), &move);
    EXPECT_FALSE(m_scrubber.dragOffset());
    // Covers both drags: neither the Escape nor the buttonless move sent a report.
    EXPECT_EQ(m_changes.count(), 0);
}

} // namespace
} // namespace qm
