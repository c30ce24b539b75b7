#pragma once

#include "domain/plates/plate.h"
#include "domain/plates/plate_georef.h"
#include "presentation/plates/plate_overlay_coordinator.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;

namespace qm {

class CircularProgressIndicator;
class LocationBloc;
class PdfPageView;
class PdfRenderWorkers;
class PlateOverlayService;
class PlateOwnShipLayer;
class PreferencesStore;

// What the plate viewer works with: the device preferences (the overlay switch), the process-wide
// location holder (taken only for georeferenced plates), the hand-off to the map and the helper
// processes that draw the page. The last three may be null (tests, the gallery); without the
// helpers the page is drawn in process.
struct PlateViewerServices {
    PreferencesStore& preferences;
    LocationBloc* location = nullptr;
    PlateOverlayService* overlayHandOff = nullptr;
    PdfRenderWorkers* renderWorkers = nullptr;
};

// The page a pilot reads one plate on. For a georeferenced plate it draws the aircraft on the
// page (or an edge arrow toward it), offers "Show on Map" and a switch for the own-ship drawing,
// and shows the situational-awareness banner.
class GeorefPlateViewer : public QWidget {
    Q_OBJECT
public:
    static inline const QString kOverlayPreference = QStringLiteral("georef_overlay_enabled");
    // The plate drawn dimmed with inverted colours; remembered for every plate.
    static inline const QString kNightViewPreference = QStringLiteral("plate_night_view");
    static inline const QString kDisclaimer =
        QStringLiteral("Position display for situational awareness only. Not approved for navigation.");

    GeorefPlateViewer(Plate plate, std::optional<PlateGeoref> georef, PlateViewerServices services, QWidget* parent = nullptr);
    ~GeorefPlateViewer() override;

    const Plate& plate() const { return m_plate; }
    bool isLoading() const { return m_loading; }
    const std::optional<QString>& errorMessage() const { return m_error; }
    PdfPageView* pdfView() const { return m_pdf; }
    PlateOverlayCoordinator* coordinator() const { return m_coordinator.get(); }
    LocationBloc* locationHolder() const { return m_locationHolder; }
    bool overlayEnabled() const { return m_overlayEnabled; }
    bool nightView() const { return m_nightView; }
    void setNightView(bool night);
    bool disclaimerVisible() const { return m_disclaimerVisible; }
    int currentPage() const { return m_currentPage; }
    int pageCount() const { return m_pageCount; }
    QSizeF lastLayoutSize() const { return m_layoutSize; }
    // The own-ship marker's centre on the plate area when it is drawn.
    std::optional<QPointF> markerCentre() const;
    bool isOffScreenIndicatorShown() const;

    void toggleOverlay();
    void dismissDisclaimer();
    void showOnMap();
    void retry();

Q_SIGNALS:
    // The overlay was handed to the map.
    void shownOnMap();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildChrome();
    QCoro::Task<void> validatePdf();
    void loadPreferences();
    void showNightButton();
    void initLocationHolder();
    void onViewerMatrixChanged();
    void onDocumentLoaded(int pageCount, QSizeF firstPage);
    void refreshBody();
    void refreshHeader();
    void refreshOverlay(bool logLines);
    void layoutPlateArea();

    Plate m_plate;
    std::optional<PlateGeoref> m_georef;
    PlateViewerServices m_services;
    LocationBloc* m_locationHolder = nullptr;
    std::unique_ptr<PlateOverlayCoordinator> m_coordinator;
    bool m_loading = true;
    std::optional<QString> m_error;
    std::optional<QString> m_viewError;
    int m_currentPage = 1;
    int m_pageCount = 1;
    bool m_overlayEnabled = true;
    bool m_nightView = false;
    bool m_disclaimerVisible = true;
    QSizeF m_layoutSize;
    quint64 m_validateSerial = 0;

    QLabel* m_pageCounter = nullptr;
    QToolButton* m_mapButton = nullptr;
    QLabel* m_pin = nullptr;
    QWidget* m_body = nullptr;
    CircularProgressIndicator* m_spinner = nullptr;
    QWidget* m_errorView = nullptr;
    QLabel* m_errorText = nullptr;
    QLabel* m_noController = nullptr;
    QWidget* m_plateArea = nullptr;
    PdfPageView* m_pdf = nullptr;
    QLabel* m_viewErrorLabel = nullptr;
    std::unique_ptr<PlateOwnShipLayer> m_ownShip;
    QWidget* m_banner = nullptr;
    QToolButton* m_toggle = nullptr;
    QToolButton* m_nightButton = nullptr;
};

} // namespace qm
