#pragma once

#include "presentation/flight_replay/frame_ticker.h"
#include "presentation/flight_replay/replay_projection.h"

#include <QObject>

#include <array>
#include <memory>
#include <vector>

namespace qm {

// The replay's clock: play, pause, seek, skip and four speeds over the track's time span, with
// the aircraft's segment, altitude and ground speed interpolated at the current position. The
// ticker drives it while playing; changed() follows every move.
class PlaybackController : public QObject {
    Q_OBJECT
public:
    static constexpr std::array<double, 4> speeds{1, 2, 5, 10};
    static constexpr qint64 kFirstTickMs = 16;

    PlaybackController(std::vector<ReplayProjection::RawPoint> points, std::unique_ptr<FrameTicker> ticker, QObject* parent = nullptr);
    ~PlaybackController() override;

    void play();
    void pause();
    void togglePlayPause();
    void seek(double fraction);
    void skipForward();
    void skipBackward();
    void cycleSpeed();

    bool isPlaying() const { return m_playing; }
    int speedIndex() const { return m_speedIndex; }
    double speed() const { return speeds[std::size_t(m_speedIndex)]; }
    double progress() const { return m_progress; }
    int currentIndex() const { return m_currentIndex; }
    double segmentFraction() const { return m_segmentFraction; }
    double currentAltitudeFt() const { return m_currentAltitudeFt; }
    double groundSpeedKt() const { return m_groundSpeedKt; }
    qint64 elapsedMs() const;
    qint64 totalDurationMs() const;
    const std::vector<ReplayProjection::RawPoint>& points() const { return m_points; }
    FrameTicker& ticker() const { return *m_ticker; }

    // The ticker's call: time since the ticker started.
    void onTick(qint64 elapsedMs);

Q_SIGNALS:
    void changed();

private:
    void interpolate();
    double number(std::size_t point, std::size_t field) const;

    std::vector<ReplayProjection::RawPoint> m_points;
    std::unique_ptr<FrameTicker> m_ticker;
    bool m_playing = false;
    int m_speedIndex = 0;
    double m_progress = 0.0;
    qint64 m_lastElapsed = 0;
    double m_startMs = 0.0;
    double m_endMs = 0.0;
    double m_durationMs = 1.0;
    int m_currentIndex = 0;
    double m_segmentFraction = 0.0;
    double m_currentAltitudeFt = 0.0;
    double m_groundSpeedKt = 0.0;
};

} // namespace qm
