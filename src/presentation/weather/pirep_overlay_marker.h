#pragma once

#include "domain/weather/pirep.h"
#include "platform/map/marker_layer.h"

#include <QSizeF>
#include <QWidget>

#include <functional>

class QPainter;

namespace qm {

// The map symbol of one pilot report: its representative icon and colour (resolvePirepDisplay),
// the altitude in hundreds of feet under it, in a dark box framed thin, or thick with a glow for
// an urgent report. The map draws it as a MapMarker (mapMarker); as a widget it is the same
// picture, and a click calls onTap once.
class PirepOverlayMarker : public QWidget {
    Q_OBJECT
public:
    static constexpr QSizeF kSize{32, 38};

    PirepOverlayMarker(Pirep pirep, std::function<void()> onTap, QWidget* parent = nullptr);

    // "85" for 8,500 ft (hundreds, halves away from zero); empty without an altitude.
    static QString altitudeLabel(const Pirep& pirep);
    // Draws the symbol into a box of the given size.
    static void paint(QPainter& painter, const QSizeF& box, const Pirep& pirep);
    // The marker at the report's position (0°, 0° when it has none), centred on it.
    static MapMarker mapMarker(const Pirep& pirep, const QString& id, std::function<void()> onTap);

    QSize sizeHint() const override { return kSize.toSize(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Pirep m_pirep;
    std::function<void()> m_onTap;
};

} // namespace qm
