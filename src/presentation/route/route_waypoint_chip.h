#pragma once

#include "core/utils/clock.h"
#include "domain/aviation/waypoint.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace qm {

// One waypoint of the route row: a mark, the identifier in semi-bold monospace and a close mark, in
// the chip's colour on a light tint of it. A tap, the close mark, a long press or right click and a
// drag each come out as a signal; the row decides what they do.
class RouteWaypointChip : public QWidget {
    Q_OBJECT
public:
    RouteWaypointChip(Waypoint waypoint, int index, bool first, bool last, bool draggable, Clock& clock, QWidget* parent = nullptr);
    ~RouteWaypointChip() override;

    // The chip's colour and mark: first green takeoff, last red landing, else by the point's kind.
    static QColor colourFor(const Waypoint& waypoint, bool first, bool last);
    static QString iconFor(const Waypoint& waypoint, bool first, bool last);

    int index() const { return m_index; }
    const Waypoint& waypoint() const { return m_waypoint; }
    QColor colour() const { return m_colour; }
    QString icon() const { return m_icon; }
    // Drawn faint while it is being dragged; outlined blue while a dragged chip hovers over it.
    void setDragSource(bool source);
    void setDropHover(bool hover);
    bool isDropHover() const { return m_dropHover; }
    QRect closeRect() const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void tapped(int index);
    void removeRequested(int index);
    void optionsRequested(int index);
    void dragMoved(int index, const QPoint& globalPos);
    void dragEnded(int index, const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void cancelLongPress();

    Waypoint m_waypoint;
    int m_index;
    bool m_draggable;
    Clock& m_clock;
    QColor m_colour;
    QString m_icon;
    bool m_source = false;
    bool m_dropHover = false;
    bool m_pressed = false;
    bool m_dragging = false;
    bool m_longPressFired = false;
    QPoint m_pressPos;
    std::optional<Clock::TimerId> m_longPress;
};

} // namespace qm
