#include "presentation/flight_replay/playback_controller.h"

#include "support/manual_frame_ticker.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::ManualFrameTicker;

struct PlaybackRig {
    explicit PlaybackRig(std::vector<ReplayProjection::RawPoint> points)
        : record(std::make_shared<ManualFrameTicker::Record>()),
          playback(std::move(points), std::make_unique<ManualFrameTicker>(record))
    {
    }
    void tick(qint64 ms) { ManualFrameTicker::tick(*record, ms); }

    std::shared_ptr<ManualFrameTicker::Record> record;
    PlaybackController playback;
};

// Two points an hour apart, 0.1 degree of latitude (11132 m) apart.
std::vector<ReplayProjection::RawPoint> playbackHour() { return {{40.0, -105.0, 1000, 0}, {40.1, -105.0, 3000, 3'600'000}}; }

TEST(PlaybackControllerTest, AnHourAtTenTimesPlaysInSixMinutes)
{
    for (const auto& [cycles, minutes] : std::vector<std::pair<int, int>>{{0, 60}, {3, 6}}) {
        PlaybackRig rig(playbackHour());
        for (int i = 0; i < cycles; ++i) {
            rig.playback.cycleSpeed();
        }
        rig.playback.play();
        rig.tick(16);
        // The first tick after play advances 16 ms x speed, whatever the ticker says.
        EXPECT_NEAR(rig.playback.progress(), 16.0 * rig.playback.speed() / 3'600'000, 1e-12);
        rig.tick(qint64(minutes) * 60'000 - 1000); // a second of wall time short of the end
        EXPECT_TRUE(rig.playback.isPlaying()) << minutes;
        EXPECT_NEAR(rig.playback.progress(), 1.0 - 1000.0 * rig.playback.speed() / 3'600'000, 1e-9);
        rig.tick(qint64(minutes) * 60'000 + 16);
        EXPECT_FALSE(rig.playback.isPlaying()) << minutes;
        EXPECT_EQ(rig.playback.progress(), 1.0);
        EXPECT_FALSE(rig.record->active);
    }
}

TEST(PlaybackControllerTest, InterpolatesPlaceAltitudeAndSpeed)
{
    PlaybackRig rig(playbackHour());
    EXPECT_EQ(rig.playback.currentAltitudeFt(), 1000);
    EXPECT_EQ(rig.playback.groundSpeedKt(), 0);
    rig.playback.seek(0.25);
    EXPECT_EQ(rig.playback.currentIndex(), 0);
    EXPECT_DOUBLE_EQ(rig.playback.segmentFraction(), 0.25);
    EXPECT_DOUBLE_EQ(rig.playback.currentAltitudeFt(), 1500);
    EXPECT_NEAR(rig.playback.groundSpeedKt(), 11132.0 / 3600 * 1.94384, 1e-6);
    EXPECT_EQ(rig.playback.elapsedMs(), 900'000);
    EXPECT_EQ(rig.playback.totalDurationMs(), 3'600'000);

    // 1234.6 ms of track time shows as 1235 ms.
    PlaybackRig odd({{40, -105, 0, 0}, {40, -105, 0, 1234.6}});
    odd.playback.seek(1.0);
    EXPECT_EQ(odd.playback.elapsedMs(), 1235);
    EXPECT_EQ(odd.playback.totalDurationMs(), 1235);
}

TEST(PlaybackControllerTest, SkipsClampAndTheEndPausesAtTheNextTick)
{
    PlaybackRig rig(playbackHour());
    rig.playback.seek(0.03);
    rig.playback.skipBackward();
    EXPECT_EQ(rig.playback.progress(), 0.0);
    rig.playback.seek(0.98);
    rig.playback.play();
    rig.playback.skipForward();
    EXPECT_EQ(rig.playback.progress(), 1.0);
    EXPECT_TRUE(rig.playback.isPlaying()); // a seek never stops playing
    rig.tick(5);
    EXPECT_FALSE(rig.playback.isPlaying());

    // Play at the end restarts from the first point.
    rig.playback.togglePlayPause();
    EXPECT_TRUE(rig.playback.isPlaying());
    EXPECT_EQ(rig.playback.progress(), 0.0);
    rig.playback.togglePlayPause();
    EXPECT_FALSE(rig.playback.isPlaying());
}

TEST(PlaybackControllerTest, EqualTimesAndShortTracks)
{
    // All times equal: the span is 1 ms, the first tick jumps to the end and pauses, and every
    // position shows the second-to-last point.
    PlaybackRig same({{40, -105, 100, 0}, {40.01, -105, 200, 0}, {40.02, -105, 300, 0}});
    EXPECT_EQ(same.playback.totalDurationMs(), 1);
    same.playback.play();
    same.tick(0);
    EXPECT_FALSE(same.playback.isPlaying());
    EXPECT_EQ(same.playback.currentIndex(), 1);
    EXPECT_EQ(same.playback.segmentFraction(), 0.0);

    // A segment with equal start and end times keeps the previous ground speed.
    PlaybackRig pause({{40, -105, 0, 0}, {40.1, -105, 0, 3'600'000}, {40.1, -105, 0, 3'600'000}, {40.2, -105, 0, 7'200'000}});
    pause.playback.seek(0.25);
    const double speed = pause.playback.groundSpeedKt();
    EXPECT_GT(speed, 0);
    pause.playback.seek(0.5);
    EXPECT_EQ(pause.playback.currentIndex(), 2);
    EXPECT_EQ(pause.playback.groundSpeedKt(), speed);

    // Fewer than two points: play does nothing and the clock never moves.
    for (const auto& points : {std::vector<ReplayProjection::RawPoint>{}, std::vector<ReplayProjection::RawPoint>{{40, -105, 500, 9}}}) {
        PlaybackRig one(points);
        one.playback.play();
        one.tick(100);
        EXPECT_FALSE(one.playback.isPlaying());
        EXPECT_EQ(one.playback.progress(), 0.0);
        EXPECT_EQ(one.record->starts, 0);
    }
}

TEST(PlaybackControllerTest, SpeedsCycleAndEveryMoveNotifies)
{
    PlaybackRig rig(playbackHour());
    int notified = 0;
    QObject::connect(&rig.playback, &PlaybackController::changed, [&notified] { ++notified; });
    QStringList shown;
    for (int i = 0; i < 5; ++i) {
        shown << QString::number(rig.playback.speed(), 'f', 0) + QStringLiteral("x");
        rig.playback.cycleSpeed();
    }
    EXPECT_EQ(shown, (QStringList{"1x", "2x", "5x", "10x", "1x"}));
    EXPECT_EQ(notified, 5);
    rig.playback.play();
    rig.playback.play(); // already playing: nothing
    rig.tick(0);
    EXPECT_EQ(rig.playback.progress(), 16.0 * 2 / 3'600'000); // five cycles: 2x
    rig.tick(0); // a ticker that said zero first: the second tick also counts 16 ms
    EXPECT_EQ(rig.playback.progress(), 32.0 * 2 / 3'600'000);
    rig.playback.pause();
    rig.playback.pause();
    EXPECT_EQ(notified, 9);
}

} // namespace
} // namespace qm
