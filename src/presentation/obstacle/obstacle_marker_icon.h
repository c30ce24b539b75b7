#pragma once

#include "presentation/obstacle/obstacle_marker.h"

#include <QWidget>

class QPainter;

namespace qm {

// One obstacle symbol centred in its box: a black disc at 55 % opacity of the icon size + 6, the
// radio-tower glyph in the visual's colour and size over a soft shadow, and, when lit, a 5 px red
// dot with a thin dark border at the tower's top.
class ObstacleMarkerIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr double kBoxSize = 36;

    explicit ObstacleMarkerIcon(ObstacleMarkerVisual visual, QWidget* parent = nullptr);

    const ObstacleMarkerVisual& visual() const { return m_visual; }
    static void paint(QPainter& painter, const QSizeF& box, const ObstacleMarkerVisual& visual);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ObstacleMarkerVisual m_visual;
};

} // namespace qm
