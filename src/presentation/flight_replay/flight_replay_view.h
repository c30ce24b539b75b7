#pragma once

#include "presentation/flight_replay/flight_replay_painter.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

namespace qm {

// The replay's paint area: draws a FlightReplayPainter over the snapshot its owner gives for the
// current size, and turns mouse drags, the wheel and pinches into one kind of scale gesture (a
// focal point and a scale since the gesture began), as touch screens give them.
class FlightReplayView : public QWidget {
    Q_OBJECT
public:
    using SnapshotSource = std::function<FlightReplaySnapshot(QSizeF)>;

    explicit FlightReplayView(SnapshotSource source, QWidget* parent = nullptr);

Q_SIGNALS:
    void scaleStarted(QPointF focalPoint);
    void scaleUpdated(QPointF focalPoint, double scale);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    SnapshotSource m_source;
    QImage m_frame; // reused while the size stays
    double m_nativeScale = 1.0;
};

} // namespace qm
