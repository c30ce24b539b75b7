#pragma once

#include "core/bloc/bloc_base.h"
#include "core/utils/clock.h"
#include "domain/aviation/airport.h"
#include "domain/fbo/fbo.h"
#include "domain/plates/plate.h"
#include "presentation/airport/airport_state.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace qm {

class AirportBloc;
class AirportDetailsPane;
class AirportFuelPriceIndex;
class AirportLocalDataSource;
class AirportSearchHeader;
class AirportWeatherRequests;
class FboRepository;
class NotamBloc;
class PdfRenderWorkers;
class PlatePrerenderer;
class PlatesLocalDataSource;
class UrlLauncher;
class WeatherBloc;
class WeatherRepository;
class WeatherService;

// What the airport screen is built over. The weather repository and the weather API clients are
// the screen's own (its WeatherBloc, its NotamBloc and the NOTAM search each get one).
struct PlatesScreenServices {
    std::unique_ptr<WeatherRepository> weatherRepository;
    std::function<std::unique_ptr<WeatherService>()> makeWeatherService;
    std::shared_ptr<PlatesLocalDataSource> plates;
    // The aviation database's airports, for the stations near an airport without its own report.
    std::shared_ptr<AirportLocalDataSource> airports;
    // The process-wide FBO directory; without it no FBOs and no prices are shown.
    FboRepository* fbo = nullptr;
    UrlLauncher* launcher = nullptr;
    std::function<bool()> isOnline;
    std::function<bool()> isSignedIn;
    Clock* clock = nullptr;
    // Draw the likely plates ahead while the Plates tab is shown; none: nothing is drawn ahead.
    PdfRenderWorkers* backgroundRenders = nullptr;
};

// The "/plates" tab (Airports): the pilot searches an airport by identifier, name or city, picks
// it, and reads it under six tabs: Info, Weather, NOTAMs, Comms, Plates, Services. From 600 px the
// search column and the details stand side by side. A plate opens in the plate viewer; an FBO's
// price opens the price report form; the route button puts the airport on the map's route.
//
// The AirportBloc belongs to the route; the screen makes and closes its own WeatherBloc and
// NotamBloc. Whatever was asked for one airport (plates, FBOs, weather, NOTAMs) and answers after
// another was chosen is dropped, so nothing of the previous airport shows under the new one.
class PlatesScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchColumnWidth = 360;

    PlatesScreen(AirportBloc& airports, PlatesScreenServices services, std::optional<QString> airport = std::nullopt,
                 QWidget* parent = nullptr);
    ~PlatesScreen() override;

    // The airport's ICAO id, else its id.
    static QString displayId(const Airport& airport);

    // The route handed an airport ("/plates?airport=ID"): selected once, after the current
    // frame; the same identifier again does nothing.
    void setRouteAirport(const std::optional<QString>& airport);

    AirportBloc& airportBloc() const { return m_airports; }
    WeatherBloc& weather() const { return *m_weather; }
    NotamBloc* notams() const { return m_notams.get(); }
    bool isTwoPane() const { return m_twoPane; }
    const std::vector<Plate>& plates() const { return m_plates; }
    bool isLoadingPlates() const { return m_platesLoading; }
    const QSet<QString>& georeferencedPlates() const { return m_georefIds; }
    const std::vector<Fbo>& fbos() const { return m_fbos; }
    bool isLoadingFbos() const { return m_fbosLoading; }
    // Null without background renders.
    PlatePrerenderer* prerenderer() const { return m_prerender; }
    // Runs the "open plate" action as a plate row does.
    void openPlate(const Plate& plate);
    // Runs the report action of an FBO card.
    void reportPrice(const Fbo& fbo, std::optional<FuelPrice> price);
    // Selects as a result tile does.
    void selectFromResults(const QString& id, const std::optional<QString>& icaoId);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildSkeleton();
    void onAirportState();
    void onWeatherState();
    void onNotamState();
    void applyLayout();
    void refreshSearchTrailing();
    void refreshSelectedBar();
    void refreshResults();
    void refreshEmptyState();
    void refreshDetails();
    void refreshAirportHeader();
    void refreshInfoTab();
    void refreshWeatherTab();
    void refreshNotamsTab();
    void refreshCommsTab();
    void refreshPlatesTab();
    void refreshServicesTab();

    void onSearchEdited(const QString& text);
    void onSearchSubmitted();
    void clearSearch();
    void clearSelection();
    void selectFromRoute(const QString& id);
    void beginAirport(const QString& weatherKey);
    QCoro::Task<> loadPlates(QString airportId, std::optional<QString> icaoId, quint64 selection);
    QCoro::Task<> loadFbos(QString airportId, quint64 selection);
    QCoro::Task<> openPlateTask(Plate plate);
    QCoro::Task<> reportPriceTask(Fbo fbo, std::optional<FuelPrice> price);
    void showMessage(const QString& text, bool error);

    AirportBloc& m_airports;
    QPointer<BlocBase> m_airportsAlive;
    PlatesScreenServices m_services;
    Clock& m_clock;
    std::unique_ptr<WeatherBloc> m_weather;
    std::unique_ptr<NotamBloc> m_notams;
    std::unique_ptr<AirportWeatherRequests> m_weatherRequests;
    std::optional<QString> m_routeAirport;
    quint64 m_selection = 0;
    QString m_weatherKey;
    std::vector<Plate> m_plates;
    bool m_platesLoading = false;
    bool m_hasPlates = false;
    QSet<QString> m_georefIds;
    std::vector<Fbo> m_fbos;
    bool m_fbosLoading = false;
    AirportFuelPriceIndex* m_prices = nullptr;
    PlatePrerenderer* m_prerender = nullptr;
    bool m_twoPane = false;
    bool m_layoutMade = false;

    // What the views were last built from, so a state change rebuilds only what it touches.
    std::optional<Airport> m_shownAirport;
    QList<Runway> m_shownRunways;
    QList<Frequency> m_shownFrequencies;
    QList<Airport> m_shownResults;
    bool m_resultsMade = false;
    int m_shownCount = -1;
    bool m_emptyBesideAirport = false;

    QWidget* m_leftPane = nullptr;
    QWidget* m_divider = nullptr;
    QWidget* m_rightPane = nullptr;
    QStackedWidget* m_leftBody = nullptr;
    QStackedWidget* m_rightBody = nullptr;
    QScrollArea* m_resultsScroll = nullptr;
    QScrollArea* m_emptyScroll = nullptr;
    QWidget* m_compactDetailsHost = nullptr;
    QWidget* m_wideDetailsHost = nullptr;
    QWidget* m_noSelection = nullptr;
    AirportSearchHeader* m_header = nullptr;
    AirportDetailsPane* m_details = nullptr;
};

} // namespace qm
