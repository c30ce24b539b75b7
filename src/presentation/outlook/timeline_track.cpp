#include "presentation/outlook/timeline_track.h"

#include "presentation/outlook/timeline_frames.h"
#include "presentation/outlook/timeline_scrubber.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace qm {
namespace {

constexpr QRgb kTrackDark = 0xFF0F172A;
constexpr QRgb kTrackLine = 0xFF334155;
constexpr QRgb kTrackMuted = 0xFF94A3B8;
constexpr int kTrackBaseY = 26;


// The track as assistive technology sees it: one slider, "Forecast time", whose value is the time
// pill's text, offering to step to the later or the earlier frame while there is one.
class TimelineTrackAccessible : public QAccessibleWidget {
public:
    TimelineTrackAccessible(QWidget* track, TimelineScrubber& owner)
        : QAccessibleWidget(track, QAccessible::Slider, QStringLiteral("Forecast time")), m_owner(owner)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value) {
            return m_owner.timeLabel();
        }
        return QAccessibleWidget::text(kind);
    }
    QStringList actionNames() const override
    {
        QStringList names;
        const std::vector<int>& frames = m_owner.frameMinutes();
        if (frames.empty()) {
            return names;
        }
        const int current = timelineSnap(frames, m_owner.displayedOffset());
        if (current < frames.back()) {
            names << increaseAction();
        }
        if (current > frames.front()) {
            names << decreaseAction();
        }
        return names;
    }
    void doAction(const QString& name) override
    {
        if (name == increaseAction()) {
            m_owner.stepFrame(1);
        } else if (name == decreaseAction()) {
            m_owner.stepFrame(-1);
        }
    }

private:
    TimelineScrubber& m_owner;
};

QAccessibleInterface* timelineTrackAccessible(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->objectName() == QStringLiteral("key_timeline_track")) {
        if (auto* owner = qobject_cast<TimelineScrubber*>(widget->parentWidget())) {
            return new TimelineTrackAccessible(widget, *owner);
        }
    }
    return nullptr;
}

} // namespace

TimelineTrack::TimelineTrack(TimelineScrubber& owner) : QWidget(&owner), m_owner(owner)
{
    setObjectName(QStringLiteral("key_timeline_track"));
    setFixedHeight(TimelineScrubber::kTrackHeight);
    setMinimumWidth(40);
    setCursor(Qt::PointingHandCursor);
    // Moves without a button must arrive too: they tell that a release went elsewhere.
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Forecast time"));
    m_dayFont.setPixelSize(9);
    m_dayFont.setWeight(QFont::DemiBold);
}

void TimelineTrack::paintEvent(QPaintEvent*)
{
    const std::vector<int>& frames = m_owner.frameMinutes();
    const double w = width();
    const double usable = w - 2 * TimelineScrubber::kTrackInset;
    const int last = frames.empty() ? 0 : frames.back();
    if (usable <= 0 || last <= 0) {
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto xOf = [&](double minutes) { return TimelineScrubber::kTrackInset + usable * std::clamp(minutes / last, 0.0, 1.0); };
    const auto xOfFraction = [&](double f) { return TimelineScrubber::kTrackInset + usable * f; };
    // Day bands.
    p.setFont(m_dayFont);
    const QFontMetrics metrics(m_dayFont);
    for (const TimelineDaySegment& segment : m_owner.daySegments()) {
        const double x0 = xOfFraction(segment.startFraction);
        const double x1 = xOfFraction(segment.endFraction);
        if (segment.startFraction > 0) {
            p.setPen(QPen(QColor::fromRgba(kTrackLine), 1));
            p.drawLine(QPointF(x0, 2), QPointF(x0, 34));
        }
        const int labelWidth = metrics.horizontalAdvance(segment.label);
        if (labelWidth + 6 <= x1 - x0) {
            p.setPen(QColor::fromRgba(kTrackMuted));
            p.drawText(QRectF((x0 + x1) / 2 - labelWidth / 2.0 - 1, 2, labelWidth + 2, 12), Qt::AlignCenter, segment.label);
        }
    }
    const double thumb = xOf(m_owner.displayedOffset());
    const bool dragging = m_owner.dragOffset().has_value();
    QPen line(QColor::fromRgba(kTrackLine), 4, Qt::SolidLine, Qt::RoundCap);
    p.setPen(line);
    p.drawLine(QPointF(TimelineScrubber::kTrackInset, kTrackBaseY), QPointF(w - TimelineScrubber::kTrackInset, kTrackBaseY));
    const QColor accent = QColor::fromRgba(TimelineScrubber::kAccent);
    line.setColor(accent);
    p.setPen(line);
    if (thumb > TimelineScrubber::kTrackInset) {
        p.drawLine(QPointF(TimelineScrubber::kTrackInset, kTrackBaseY), QPointF(thumb, kTrackBaseY));
    }
    p.setPen(QPen(QColor::fromRgba(kTrackMuted), 1));
    for (int frame : frames) {
        const double x = xOf(frame);
        p.drawLine(QPointF(x, 30), QPointF(x, 35));
    }
    p.setPen(Qt::NoPen);
    if (dragging) {
        QColor halo = accent;
        halo.setAlphaF(0.2);
        p.setBrush(halo);
        p.drawEllipse(QPointF(thumb, kTrackBaseY), 14, 14);
    }
    p.setBrush(accent);
    const double radius = dragging ? 9 : 8;
    p.drawEllipse(QPointF(thumb, kTrackBaseY), radius, radius);
    p.setBrush(QColor::fromRgba(kTrackDark));
    p.drawEllipse(QPointF(thumb, kTrackBaseY), 3, 3);
}

void TimelineTrack::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_owner.pressAt(event->position().x());
    }
}

void TimelineTrack::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) {
        m_owner.dragTo(event->position().x());
    } else if (m_owner.dragOffset()) {
        // The release went elsewhere (a popup took the mouse): the drag is over, unreported.
        m_owner.cancelDrag();
    }
}

void TimelineTrack::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_owner.releaseAt(event->position().x());
    }
}

void TimelineTrack::resizeEvent(QResizeEvent*) { m_owner.refresh(); }

void TimelineTrack::installAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(timelineTrackAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace qm
