#pragma once

#include "core/utils/clock.h"
#include "presentation/outlook/timeline_frames.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;

namespace qm {

class TimelinePill;
class TimelinePlayButton;
class TimelineTrack;

// The forecast timeline at the bottom of the moving map: a track of the frames the switched-on
// layers have, the chosen offset as a UTC clock time in a pill, the UTC days the span crosses, a
// tick per frame, a play button that steps every 2 s and wraps around, and an optional status
// line. Every choice snaps to a frame and is reported once (changed) when it differs from the
// owner's offset; the choice stays shown until the owner echoes it back (or the frames change).
// When the frames lose the owner's offset, the nearest remaining frame is committed after the
// next drawn frame. Playback holds while loading and stops when the application leaves the
// foreground. Arrow keys step frames, Space plays and pauses.
class TimelineScrubber : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kPlayStepMs = 2000;
    static constexpr qint64 kClockRefreshMs = 30'000;
    static constexpr int kTrackHeight = 54;
    static constexpr int kTrackInset = 10;
    static constexpr QRgb kAccent = 0xFF22D3EE;

    explicit TimelineScrubber(Clock& clock, QWidget* parent = nullptr);
    ~TimelineScrubber() override;

    // The owner's values, given again on every change. frames: ascending, no repeats, not empty.
    void setInputs(std::vector<int> frameMinutes, int selectedOffsetMinutes, std::optional<QString> statusText, bool isLoading);

    const std::vector<int>& frameMinutes() const { return m_frames; }
    int selectedOffsetMinutes() const { return m_selected; }
    // The drag's frame, else the pending choice, else the owner's offset.
    int displayedOffset() const;
    std::optional<int> dragOffset() const { return m_dragOffset; }
    std::optional<int> pendingOffset() const { return m_pendingOffset; }
    bool isPlaying() const { return m_playing; }
    bool isLoading() const { return m_loading; }
    const std::vector<TimelineDaySegment>& daySegments() const { return m_segments; }
    QString timeLabel() const;

    // The pointer's frame for an x on a track of width w.
    static int offsetForDx(const std::vector<int>& frames, double x, double width);
    // The time pill's centre on a track of width w: at least 28 px and half the pill from either
    // end; centred on a track too narrow for that (narrower than 56 px for the smallest pill).
    static double pillCentreX(double width, double fraction, double pillWidth = 56);

    // Pointer and button actions (the track and the play button call these).
    void pressAt(double x);
    void dragTo(double x);
    void releaseAt(std::optional<double> x);
    void cancelDrag();
    void togglePlay();
    void stepFrame(int step);
    void stopPlay();

    // The painted track (keyed "key_timeline_track").
    QWidget* track() const;

Q_SIGNALS:
    void changed(int offsetMinutes);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class TimelineTrack;
    void commit(int offset);
    void playStep();
    void schedulePlayTick();
    void scheduleClockTick();
    void resnapIfOffLadder();
    void refresh();
    int trackWidth() const;

    Clock& m_clock;
    std::vector<int> m_frames{0};
    int m_selected = 0;
    std::optional<QString> m_status;
    bool m_loading = false;
    std::optional<int> m_dragOffset;
    std::optional<int> m_pendingOffset;
    bool m_playing = false;
    std::optional<Clock::TimerId> m_playTimer;
    std::optional<Clock::TimerId> m_clockTimer;
    std::vector<TimelineDaySegment> m_segments;
    bool m_resnapQueued = false;

    TimelinePlayButton* m_play = nullptr;
    TimelineTrack* m_track = nullptr;
    TimelinePill* m_pill = nullptr;
    QLabel* m_statusLabel = nullptr;
};

} // namespace qm
