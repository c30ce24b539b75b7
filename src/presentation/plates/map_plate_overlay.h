#pragma once

#include "domain/plates/plate.h"
#include "domain/plates/plate_georef.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QToolButton;

namespace qm {

class AdaptiveSheet;
class CircularProgressIndicator;
class MapScreen;
class PlateOverlayService;

// The map's side of "Show on Map": takes the plate and georeference the viewer handed over,
// renders the plate's first page (on a worker, with the plate button spinning meanwhile), lays the
// image over the chart by its corners and centres on it at zoom 12. The plate button opens the
// opacity sheet with "Remove Overlay". Of two plates handed over quickly, the one handed over
// last is shown, whichever render ends last. Lives as a child of the map screen.
class MapPlateOverlay : public QObject {
    Q_OBJECT
public:
    static constexpr double kPlateZoom = 12.0;

    MapPlateOverlay(MapScreen& map, PlateOverlayService& handOff);

    // The listener on the hand-off: takes a complete pending pair and loads it.
    void checkPendingPlateOverlay();
    QCoro::Task<void> loadPlateOverlayDirect(Plate plate, PlateGeoref georef);
    // Opens the opacity sheet (the plate button).
    AdaptiveSheet* showPlateOverlayControls();
    void clearPlateOverlay();
    void setOpacity(double opacity);

    const std::optional<Plate>& overlayPlate() const { return m_plate; }
    const std::optional<PlateGeoref>& overlayGeoref() const { return m_georef; }
    bool hasOverlayImage() const { return m_image.has_value(); }
    bool isLoadingPlate() const { return m_loading; }
    double opacity() const { return m_opacity; }
    QToolButton* plateButton() const { return m_button; }
    // "70%": the slider's label for an opacity.
    static QString opacityLabel(double opacity);

Q_SIGNALS:
    void overlayChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void publish();
    void placeButton();
    void centreOn(const LatLng& centre);

    QPointer<MapScreen> m_map;
    PlateOverlayService* m_handOff;
    std::optional<Plate> m_plate;
    std::optional<PlateGeoref> m_georef;
    // Decoded once when it arrives: the opacity steps only draw it again.
    std::optional<QImage> m_image;
    double m_opacity = 0.7;
    bool m_loading = false;
    quint64 m_latestRequest = 0;
    int m_pendingRenders = 0;
    QToolButton* m_button = nullptr;
    CircularProgressIndicator* m_spinner = nullptr;
    QMetaObject::Connection m_readyMove;
};

} // namespace qm
