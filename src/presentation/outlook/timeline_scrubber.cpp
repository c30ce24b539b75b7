#include "presentation/outlook/timeline_scrubber.h"

#include "presentation/app/app_lifecycle_wrapper.h"
#include "presentation/outlook/timeline_track.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

constexpr QRgb kTimelineDark = 0xFF0F172A;
constexpr int kTimelinePillHeight = 16;
constexpr int kTimelinePillTop = 36;

int timelineIndexOf(const std::vector<int>& frames, int value)
{
    const auto it = std::find(frames.begin(), frames.end(), value);
    return it == frames.end() ? 0 : static_cast<int>(it - frames.begin());
}

} // namespace

// The symbol inside the play button: a triangle, or two bars while playing.
class TimelineGlyph : public QWidget {
public:
    explicit TimelineGlyph(QWidget* parent) : QWidget(parent) { setFixedSize(13, 15); }
    void setPlaying(bool playing)
    {
        if (playing == m_playing && !objectName().isEmpty()) {
            return;
        }
        m_playing = playing;
        setObjectName(playing ? QStringLiteral("key_timeline_pause_glyph") : QStringLiteral("key_timeline_play_glyph"));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(TimelineScrubber::kAccent));
        const double w = width();
        const double h = height();
        if (m_playing) {
            const double bar = w * 0.32;
            p.drawRoundedRect(QRectF(0, 0, bar, h), 1.5, 1.5);
            p.drawRoundedRect(QRectF(w - bar, 0, bar, h), 1.5, 1.5);
        } else {
            QPainterPath path;
            path.moveTo(0, 0);
            path.lineTo(w, h / 2);
            path.lineTo(0, h);
            path.closeSubpath();
            p.drawPath(path);
        }
    }

private:
    bool m_playing = false;
};

// The 36 x 54 play target.
class TimelinePlayButton : public QAbstractButton {
public:
    explicit TimelinePlayButton(QWidget* parent) : QAbstractButton(parent), m_glyph(new TimelineGlyph(this))
    {
        setObjectName(QStringLiteral("key_timeline_play"));
        setFixedSize(36, TimelineScrubber::kTrackHeight);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        m_glyph->move((36 - m_glyph->width()) / 2, (TimelineScrubber::kTrackHeight - m_glyph->height()) / 2 - 4);
        setPlaying(false);
    }
    void setPlaying(bool playing)
    {
        m_glyph->setPlaying(playing);
        const QString label = playing ? QStringLiteral("Pause timeline") : QStringLiteral("Play timeline");
        setAccessibleName(label);
        setToolTip(label);
    }

protected:
    void paintEvent(QPaintEvent*) override {}

private:
    TimelineGlyph* m_glyph;
};

// The time label riding under the thumb.
class TimelinePill : public QWidget {
public:
    explicit TimelinePill(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("key_timeline_time_label"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_font.setPixelSize(10);
        m_font.setBold(true);
    }
    void setState(const QString& text, bool dragging)
    {
        if (text == m_text && dragging == m_dragging) {
            return;
        }
        m_text = text;
        m_dragging = dragging;
        setProperty("text", text);
        setAccessibleName(text);
        resize(QFontMetrics(m_font).horizontalAdvance(text) + 14, kTimelinePillHeight);
        update();
    }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QColor accent = QColor::fromRgba(TimelineScrubber::kAccent);
        p.setPen(QPen(accent, 1));
        p.setBrush(m_dragging ? accent : QColor::fromRgba(kTimelineDark));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setFont(m_font);
        p.setPen(m_dragging ? QColor::fromRgba(kTimelineDark) : accent);
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QFont m_font;
    QString m_text;
    bool m_dragging = false;
};

TimelineScrubber::TimelineScrubber(Clock& clock, QWidget* parent) : QWidget(parent), m_clock(clock)
{
    setObjectName(QStringLiteral("timeline_scrubber"));
    setAttribute(Qt::WA_StyledBackground, false);
    setFocusPolicy(Qt::ClickFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 2, 10, 4);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    m_play = new TimelinePlayButton(this);
    TimelineTrack::installAccessibility();
    m_track = new TimelineTrack(*this);
    m_pill = new TimelinePill(m_track);
    row->addWidget(m_play);
    row->addWidget(m_track, 1);
    column->addLayout(row);
    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("key_timeline_status"));
    m_statusLabel->setStyleSheet(QStringLiteral("color: #E2E8F0; font-size: 12px; font-weight: 600; background: transparent;"));
    m_statusLabel->setContentsMargins(8, 0, 0, 2);
    m_statusLabel->hide();
    column->addWidget(m_statusLabel);
    connect(m_play, &QAbstractButton::clicked, this, &TimelineScrubber::togglePlay);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Leaving the foreground stops playback for good (it does not restart on return). Losing
        // the focus to another window is not leaving: the desktop shell keeps running then.
        if (state != Qt::ApplicationActive && state != Qt::ApplicationInactive) {
            stopPlay();
        }
    });
    m_segments = timelineDaySegments(m_clock.now(), m_frames.back());
    scheduleClockTick();
    refresh();
    resnapIfOffLadder();
}

TimelineScrubber::~TimelineScrubber()
{
    if (m_playTimer) {
        m_clock.cancel(*m_playTimer);
    }
    if (m_clockTimer) {
        m_clock.cancel(*m_clockTimer);
    }
}

QWidget* TimelineScrubber::track() const { return m_track; }

void TimelineScrubber::setInputs(std::vector<int> frameMinutes, int selectedOffsetMinutes, std::optional<QString> statusText, bool isLoading)
{
    if (frameMinutes.empty()) {
        frameMinutes = {0};
    }
    const bool framesChanged = frameMinutes != m_frames;
    if (m_pendingOffset && (selectedOffsetMinutes == *m_pendingOffset || framesChanged)) {
        m_pendingOffset.reset();
    }
    m_frames = std::move(frameMinutes);
    m_selected = selectedOffsetMinutes;
    m_status = std::move(statusText);
    m_loading = isLoading;
    if (framesChanged) {
        m_segments = timelineDaySegments(m_clock.now(), m_frames.back());
    }
    refresh();
    resnapIfOffLadder();
}

int TimelineScrubber::displayedOffset() const
{
    if (m_dragOffset) {
        return *m_dragOffset;
    }
    return m_pendingOffset.value_or(m_selected);
}

QString TimelineScrubber::timeLabel() const { return timelineOffsetLabel(displayedOffset(), m_clock.now()); }

int TimelineScrubber::offsetForDx(const std::vector<int>& frames, double x, double width)
{
    const double usable = width - 2 * kTrackInset;
    if (usable <= 0 || frames.empty()) {
        return frames.empty() ? 0 : frames.front();
    }
    const double fraction = std::clamp((x - kTrackInset) / usable, 0.0, 1.0);
    return timelineSnap(frames, fraction * frames.back());
}

double TimelineScrubber::pillCentreX(double width, double fraction, double pillWidth)
{
    const double centre = kTrackInset + (width - 2 * kTrackInset) * fraction;
    // The pill keeps at least 28 px (and half its own width) from either end, so its text is
    // never cut at the track's edge; a track too narrow for that centres it instead of letting
    // the bounds cross.
    const double half = std::max(28.0, pillWidth / 2.0);
    if (width < 2 * half) {
        return width / 2;
    }
    return std::clamp(centre, half, width - half);
}

int TimelineScrubber::trackWidth() const { return m_track->width(); }

void TimelineScrubber::pressAt(double x)
{
    stopPlay();
    m_dragOffset = offsetForDx(m_frames, x, trackWidth());
    refresh();
}

void TimelineScrubber::dragTo(double x)
{
    const int offset = offsetForDx(m_frames, x, trackWidth());
    if (m_dragOffset == offset) {
        return;
    }
    m_dragOffset = offset;
    refresh();
}

void TimelineScrubber::releaseAt(std::optional<double> x)
{
    if (x) {
        m_dragOffset = offsetForDx(m_frames, *x, trackWidth());
    }
    if (m_dragOffset) {
        commit(*m_dragOffset);
    }
}

void TimelineScrubber::cancelDrag()
{
    m_dragOffset.reset();
    refresh();
}

void TimelineScrubber::commit(int offset)
{
    m_dragOffset.reset();
    if (offset == m_selected) {
        m_pendingOffset.reset();
    } else {
        m_pendingOffset = offset;
    }
    refresh();
    if (offset != m_selected) {
        Q_EMIT changed(offset);
    }
}

void TimelineScrubber::stepFrame(int step)
{
    stopPlay();
    const int current = timelineSnap(m_frames, displayedOffset());
    const int index = timelineIndexOf(m_frames, current);
    const int target = std::clamp(index + step, 0, static_cast<int>(m_frames.size()) - 1);
    if (target != index) {
        commit(m_frames[static_cast<std::size_t>(target)]);
    }
}

void TimelineScrubber::togglePlay()
{
    if (m_playing) {
        stopPlay();
        return;
    }
    m_playing = true;
    schedulePlayTick();
    refresh();
}

void TimelineScrubber::schedulePlayTick()
{
    QPointer<TimelineScrubber> self(this);
    m_playTimer = m_clock.schedule(kPlayStepMs, [self] {
        if (!self || !self->m_playing) {
            return;
        }
        self->schedulePlayTick();
        self->playStep();
    });
}

void TimelineScrubber::playStep()
{
    if (m_loading || m_frames.size() < 2) {
        return;
    }
    const int current = timelineSnap(m_frames, displayedOffset());
    const int index = timelineIndexOf(m_frames, current);
    commit(m_frames[static_cast<std::size_t>(index + 1) % m_frames.size()]);
}

void TimelineScrubber::stopPlay()
{
    if (m_playTimer) {
        m_clock.cancel(*m_playTimer);
        m_playTimer.reset();
    }
    if (m_playing) {
        m_playing = false;
        refresh();
    }
}

void TimelineScrubber::scheduleClockTick()
{
    QPointer<TimelineScrubber> self(this);
    m_clockTimer = m_clock.schedule(kClockRefreshMs, [self] {
        if (!self) {
            return;
        }
        // The labels and day bands follow the clock.
        self->m_segments = timelineDaySegments(self->m_clock.now(), self->m_frames.back());
        self->scheduleClockTick();
        self->refresh();
    });
}

void TimelineScrubber::resnapIfOffLadder()
{
    if (m_resnapQueued || m_dragOffset || m_pendingOffset ||
        std::find(m_frames.begin(), m_frames.end(), m_selected) != m_frames.end()) {
        return;
    }
    m_resnapQueued = true;
    // After the frame being drawn: the owner hears of the move as of a choice.
    QMetaObject::invokeMethod(this, [this] {
        m_resnapQueued = false;
        if (m_dragOffset || m_pendingOffset || std::find(m_frames.begin(), m_frames.end(), m_selected) != m_frames.end()) {
            return;
        }
        commit(timelineSnap(m_frames, m_selected));
    }, Qt::QueuedConnection);
}

void TimelineScrubber::refresh()
{
    m_play->setPlaying(m_playing);
    m_statusLabel->setVisible(m_status.has_value());
    if (m_status && m_statusLabel->text() != *m_status) {
        m_statusLabel->setText(*m_status);
    }
    const int last = m_frames.back();
    const double fraction = last > 0 ? std::clamp(static_cast<double>(displayedOffset()) / last, 0.0, 1.0) : 0.0;
    m_pill->setState(timeLabel(), m_dragOffset.has_value());
    const double centre = pillCentreX(m_track->width(), fraction, m_pill->width());
    m_pill->move(static_cast<int>(std::lround(centre - m_pill->width() / 2.0)), kTimelinePillTop);
    m_track->setAccessibleDescription(m_pill->text());
    m_track->update();
}

bool TimelineScrubber::event(QEvent* event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        // A minimised window is only "inactive" to Qt on the desktop: the app's own wrapper
        // tells a pause from a loss of focus.
        if (AppLifecycleWrapper* lifecycle = AppLifecycleWrapper::around(this)) {
            connect(lifecycle, &AppLifecycleWrapper::paused, this, &TimelineScrubber::stopPlay, Qt::UniqueConnection);
        }
    }
    return QWidget::event(event);
}

void TimelineScrubber::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left: stepFrame(-1); break;
    case Qt::Key_Right: stepFrame(1); break;
    case Qt::Key_Space: togglePlay(); break;
    case Qt::Key_Escape:
        if (!m_dragOffset) {
            QWidget::keyPressEvent(event);
            return;
        }
        cancelDrag();
        break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void TimelineScrubber::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(51, 65, 85, 160), 1));
    p.setBrush(QColor(15, 23, 42, 235));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

} // namespace qm
