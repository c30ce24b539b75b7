#pragma once

#include <QPointF>
#include <QSizeF>

#include <optional>

class QWidget;

namespace qm {

class OffScreenIndicator;
class PlateOverlayCoordinator;
class PlateOwnShipMarker;
struct LocationState;

// The own aircraft over a georeferenced plate: the marker where the fix falls on the visible page,
// otherwise an arrow at the plate area's edge pointing toward it. Both are children of the plate
// area and are made on first use.
class PlateOwnShipLayer {
public:
    explicit PlateOwnShipLayer(QWidget* plateArea) : m_plateArea(plateArea) {}

    // Places the marker or the arrow for a live fix; logLines writes each step of the decision.
    void place(const LocationState& location, const PlateOverlayCoordinator& coordinator, QSizeF viewSize, bool logLines);
    void hide();

    // The marker's centre on the plate area when it is drawn.
    std::optional<QPointF> markerCentre() const;
    bool isIndicatorShown() const;
    const PlateOwnShipMarker* marker() const { return m_marker; }

    // Degrees clockwise from the screen's up along which a heading (degrees true) runs at that
    // position on the plate as it is shown; nullopt where the plate cannot carry it.
    static std::optional<double> screenRotation(const PlateOverlayCoordinator& coordinator, double lat, double lon, double heading);

private:
    void showIndicator(std::optional<double> angle, QSizeF viewSize);

    QWidget* m_plateArea;
    PlateOwnShipMarker* m_marker = nullptr;
    OffScreenIndicator* m_indicator = nullptr;
};

} // namespace qm
