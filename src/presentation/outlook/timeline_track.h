#pragma once

#include <QFont>
#include <QWidget>

namespace qm {

class TimelineScrubber;

// The scrubber's painted track: day dividers and labels, the line, the passed part, ticks and the
// thumb. Presses, drags and releases go to the scrubber, which owns the frames and the choice.
class TimelineTrack : public QWidget {
public:
    explicit TimelineTrack(TimelineScrubber& owner);

    // Makes assistive technology see every track as one slider, "Forecast time" (once a process).
    static void installAccessibility();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TimelineScrubber& m_owner;
    QFont m_dayFont;
};

} // namespace qm
