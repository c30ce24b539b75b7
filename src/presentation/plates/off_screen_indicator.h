#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QWidget>

namespace qm {

// The arrow at the edge of the plate viewer that points from the view's centre toward an
// aircraft off the plate or off the screen.
class OffScreenIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 24;
    static constexpr int kEdgeMargin = 16;
    static constexpr QRgb kColor = 0xFFD946EF;

    OffScreenIndicator(double angle, QWidget* parent = nullptr);

    double angle() const { return m_angle; }
    void setAngle(double angle);

    // The arrow's top-left corner for a direction (radians, 0 right, π/2 down) in a view of that
    // size: where a ray from the centre leaves the box of 0.9 times the half-extents, then kept
    // 16 pixels inside the view. Nullopt for a direction that is not finite.
    static std::optional<QPointF> placement(double angle, QSizeF viewSize);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_angle;
};

} // namespace qm
