/*
 * Moves a position from 0 to 1 along a recorded track and derives the aircraft's state from it.
 * While playing, the ticker calls onTick(), which turns elapsed time into progress; seek() and the
 * skips set progress directly. Both ways run interpolate() before emitting changed(), so listeners
 * can read segment, altitude and speed that match the position. Point fields are read by index:
 * latitude, longitude, altitude in feet, time in milliseconds.
 */
#include "presentation/flight_replay/playback_controller.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qm {

PlaybackController::PlaybackController(std::vector<ReplayProjection::RawPoint> points, std::unique_ptr<FrameTicker> ticker, QObject* parent)
    : QObject(parent), m_points(std::move(points)), m_ticker(std::move(ticker))
{
    if (!m_points.empty()) {
        m_startMs = number(0, 3);
        m_endMs = number(m_points.size() - 1, 3);
        m_currentAltitudeFt = number(0, 2);
    }
    // NaN or reversed times still leave a positive span.
    const double span = m_endMs - m_startMs;
    m_durationMs = span >= 1 ? span : 1.0;
    m_ticker->setCallback([this](qint64 elapsed) { onTick(elapsed); });
}

PlaybackController::~PlaybackController()
{
    // The callback captures this, so it is stopped and cleared before the members go.
    m_ticker->stop();
    m_ticker->setCallback({});
}

double PlaybackController::number(std::size_t point, std::size_t field) const
{
    const auto& p = m_points[point];
    // Points may be short; a missing field reads as 0.
    return field < p.size() ? p[field] : 0.0;
}

void PlaybackController::play()
{
    if (m_playing || m_points.size() < 2) {
        return;
    }
    m_playing = true;
    // Zero marks the first tick after a start, which onTick() counts as kFirstTickMs.
    m_lastElapsed = 0;
    m_ticker->start();
    Q_EMIT changed();
}

void PlaybackController::pause()
{
    if (!m_playing) {
        return;
    }
    m_playing = false;
    m_ticker->stop();
    Q_EMIT changed();
}

void PlaybackController::togglePlayPause()
{
    if (m_playing) {
        pause();
        return;
    }
    // Play at the end starts over. No changed() is needed here, since play() emits it once it
    // starts.
    if (m_progress >= 1.0) {
        m_progress = 0.0;
        interpolate();
    }
    play();
}

void PlaybackController::seek(double fraction)
{
    // NaN has to be caught first, as clamp would let it through. Playback goes on from the new
    // place, because ticks add to m_progress.
    m_progress = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    interpolate();
    Q_EMIT changed();
}

void PlaybackController::skipForward() { seek(std::clamp(m_progress + 0.05, 0.0, 1.0)); }

void PlaybackController::skipBackward() { seek(std::clamp(m_progress - 0.05, 0.0, 1.0)); }

void PlaybackController::cycleSpeed()
{
    m_speedIndex = (m_speedIndex + 1) % int(speeds.size());
    Q_EMIT changed();
}

qint64 PlaybackController::elapsedMs() const { return qint64(std::llround(m_progress * m_durationMs)); }

qint64 PlaybackController::totalDurationMs() const { return qint64(std::llround(m_durationMs)); }

void PlaybackController::onTick(qint64 elapsed)
{
    if (!m_playing || m_points.size() < 2) {
        return;
    }
    const qint64 dt = m_lastElapsed == 0 ? kFirstTickMs : elapsed - m_lastElapsed;
    m_lastElapsed = elapsed;
    // At speed 10 a 16 ms tick on a 160000 ms track adds 16 * 10 / 160000 = 0.001.
    m_progress += double(dt) * speed() / m_durationMs;
    if (m_progress >= 1.0) {
        m_progress = 1.0;
        pause();
    }
    interpolate();
    Q_EMIT changed();
}

void PlaybackController::interpolate()
{
    const int n = int(m_points.size());
    if (n < 2) {
        return;
    }
    const double target = m_startMs + m_progress * m_durationMs;
    int lo = 0;
    int hi = n - 1;
    // Narrows to two neighbouring points and relies on ascending times. With times 0, 1000, 2000,
    // 3000 and target 1500 it ends at lo 1, hi 2, fraction 0.5. A NaN time counts as later than
    // the target.
    while (lo < hi - 1) {
        const int mid = (lo + hi) / 2;
        const double t = number(std::size_t(mid), 3);
        if (t > target || std::isnan(t)) {
            hi = mid;
        } else {
            lo = mid;
        }
    }
    m_currentIndex = lo;
    const double t0 = number(std::size_t(lo), 3);
    const double t1 = number(std::size_t(hi), 3);
    m_segmentFraction = t1 - t0 > 0 ? std::clamp((target - t0) / (t1 - t0), 0.0, 1.0) : 0.0;
    const double a0 = number(std::size_t(lo), 2);
    const double a1 = number(std::size_t(hi), 2);
    m_currentAltitudeFt = a0 + (a1 - a0) * m_segmentFraction;
    if (lo < n - 1) {
        const double s = (number(std::size_t(lo + 1), 3) - t0) / 1000.0;
        // Without a positive time step the previous speed stays, which avoids dividing by zero.
        if (s > 0) {
            const double lat = number(std::size_t(lo), 0);
            const double dx = (number(std::size_t(lo + 1), 1) - number(std::size_t(lo), 1)) * ReplayProjection::kMetresPerDegree *
                              std::cos(lat * std::numbers::pi / 180.0);
            const double dy = (number(std::size_t(lo + 1), 0) - lat) * ReplayProjection::kMetresPerDegree;
            // Metres per second to knots; the speed is constant within a segment.
            m_groundSpeedKt = std::sqrt(dx * dx + dy * dy) / s * 1.94384;
        }
    }
}

} // namespace qm
