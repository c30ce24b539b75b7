#pragma once

#include <QWidget>

namespace qm {

// The own aircraft on a plate, drawn as on the moving map: an airplane turned along its track
// while it moves, a bullseye while it stands still. The turn is measured on the screen, so that
// on a plate printed at an angle to north the airplane still points where the aircraft goes.
class PlateOwnShipMarker : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 64;

    explicit PlateOwnShipMarker(QWidget* parent = nullptr);

    // rotation: degrees clockwise from the screen's up; read only while moving.
    void setSymbol(bool moving, double rotation);
    bool isMoving() const { return m_moving; }
    double rotation() const { return m_rotation; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_moving = false;
    double m_rotation = 0.0;
};

} // namespace qm
