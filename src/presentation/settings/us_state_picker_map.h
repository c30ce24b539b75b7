#pragma once

#include "presentation/settings/us_states_geometry.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <memory>

namespace qm {

class CircularProgressIndicator;

// The United States as state outlines: each state filled through a callback, codes as labels,
// wheel and pinch zoom (0.8 to 12 times), drag to pan once zoomed in past 1.05, a tap reports the
// state under it (a small state also near its label). Reports when a second pointer goes down and
// when fewer than two remain, so a page around it can stop scrolling meanwhile.
class UsStatePickerMap : public QWidget {
    Q_OBJECT
public:
    using FillColorFor = std::function<QColor(const QString& code)>;
    using OnStateTap = std::function<void(const QString& code)>;
    using OnMultiTouchChanged = std::function<void(bool multiTouch)>;

    static constexpr double kMinScale = 0.8;
    static constexpr double kMaxScale = 12.0;

    // The geometry is the process's loaded asset unless one is given (tests, fixtures).
    UsStatePickerMap(FillColorFor fillColorFor, OnStateTap onStateTap, OnMultiTouchChanged onMultiTouchChanged,
                     std::shared_ptr<const UsStatesGeometry> geometry = UsStatesGeometry::load(), QWidget* parent = nullptr);

    const UsStatesGeometry* geometry() const { return m_geometry.get(); }
    // The scale acted upon (labels, tolerances, panning); follows the view's in steps above 0.05.
    double scale() const { return m_scale; }
    double viewScale() const { return m_viewScale; }
    QPointF offset() const { return m_offset; }
    bool isMultiTouch() const { return m_multiTouch; }
    int pointerCount() const { return m_pointerCount; }

    // Zooms by a factor around a point of the widget.
    void zoomAt(QPointF widgetPoint, double factor);
    // Reports the state at a widget point, as a tap there does.
    std::optional<QString> stateAt(QPointF widgetPoint) const;
    // +1 for a pointer down, -1 for one up or cancelled; the count stays within 0 to 10.
    void updatePointers(int delta);
    // Repaints with the current colours (after the caller's fills changed).
    void refreshColors() { update(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double mapWidth() const;
    QPointF toMap(QPointF widgetPoint) const;
    void setView(double scale, QPointF offset);
    void clampOffset();

    FillColorFor m_fillColorFor;
    OnStateTap m_onStateTap;
    OnMultiTouchChanged m_onMultiTouchChanged;
    std::shared_ptr<const UsStatesGeometry> m_geometry;
    CircularProgressIndicator* m_spinner = nullptr;
    double m_viewScale = 1.0; // the transform's scale
    double m_scale = 1.0;     // the scale acted upon
    QPointF m_offset;         // widget pixels
    int m_pointerCount = 0;
    bool m_multiTouch = false;
    bool m_dragging = false;
    bool m_moved = false;
    QPointF m_pressPos;
    QPointF m_lastPos;
    double m_pinchStartDistance = 0.0;
    double m_pinchStartScale = 1.0;
};

} // namespace qm
