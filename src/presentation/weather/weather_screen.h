#pragma once

#include "core/utils/clock.h"
#include "presentation/weather/weather_display_units.h"
#include "domain/weather/metar.h"
#include "presentation/weather/weather_state.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class QPushButton;
class QVBoxLayout;

namespace qm {

class AirportLocalDataSource;
class ConditionsListView;
class HolderScope;
class LocationBloc;
class WeatherBloc;
class WeatherPanes;
class WeatherRepository;

// The "/weather" tab: station weather around the pilot, or around searched stations, in three
// panes: Conditions (METARs and the advisories over the pilot), Forecasts (TAFs) and Winds
// (winds aloft). On an expanded window the panes stand side by side; otherwise they are tabs.
//
// The screen owns its WeatherBloc (own repository, 120 s refresh on, no receiver) and offers it
// to the widgets under it. It reads the pilot's position from the LocationBloc above it; without
// a position for 15 s it offers the station search instead.
class WeatherScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kLocationWaitMs = 15'000;
    static constexpr double kNearbyRadiusNm = 50.0;
    // "Data source: " followed by this.
    static inline const QString kDataSourceName = QStringLiteral("aviationweather.gov");

    struct Services {
        std::unique_ptr<WeatherRepository> repository;
        std::shared_ptr<AirportLocalDataSource> airports;
        Clock* clock = nullptr;
    };

    explicit WeatherScreen(Services services, QWidget* parent = nullptr);
    ~WeatherScreen() override;

    WeatherBloc& bloc() const { return *m_bloc; }
    bool isSearchMode() const { return m_searchMode; }
    const QStringList& searchedStations() const { return m_searchedStations; }
    bool isLocationUnavailable() const { return m_locationUnavailable; }
    // The Conditions pane's list of METAR cards.
    ConditionsListView* conditionsList() const;

    // "Updated just now", "Updated 12 min ago", "Updated 2 hours ago".
    static QString formatLastUpdated(const QDateTime& lastUpdated, const QDateTime& now);
    // The typed text split at commas, trimmed, upper-cased, empty pieces dropped.
    static QStringList parseSearch(const QString& text);

    // Runs the search on the field's text (its submit action and "Go").
    void performSearch();
    void exitSearchMode();
    void openStationSearch();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void attachLocation();
    std::optional<LatLng> knownPosition() const;
    void tryLoadInitialWeather();
    void onLocationChanged();
    void onWeatherChanged();
    void sendNearbyAndWinds(LatLng position);
    // The refresh button and "Retry": RefreshWeather.
    void sendRefresh();
    // F5, the desktop's pull to refresh: the searched stations again in search mode, else a
    // refresh.
    void pullToRefresh();
    void loadNearbyForSearch(QStringList stations);
    void onLocationTimeout();
    void scheduleAgeTick();

    void buildUi();
    void render();
    void renderHeader();
    void renderPanes();
    void setSearchBarVisible(bool visible);
    void showDetails(const Metar& metar);

    std::unique_ptr<WeatherBloc> m_bloc;
    std::shared_ptr<AirportLocalDataSource> m_airports;
    Clock& m_clock;
    HolderScope* m_scope = nullptr;
    QPointer<LocationBloc> m_location;
    QMetaObject::Connection m_locationConnection;

    bool m_showSearchBar = false;
    bool m_searchMode = false;
    QStringList m_searchedStations;
    bool m_locationUnavailable = false;
    bool m_initialLoadTried = false;
    std::optional<Clock::TimerId> m_locationTimer;
    std::optional<Clock::TimerId> m_ageTimer;
    // The METAR station sets a TAF, SIGMET or winds load was last sent for: an answer that leaves
    // its list empty is not asked for again until the stations change or the pilot refreshes.
    std::optional<QSet<QString>> m_tafsAskedFor;
    std::optional<QSet<QString>> m_sigmetsAskedFor;
    std::optional<QSet<QString>> m_windsAskedFor;

    QLabel* m_title = nullptr;
    QToolButton* m_searchButton = nullptr;
    QToolButton* m_refreshButton = nullptr;
    QWidget* m_refreshSpinner = nullptr;
    QWidget* m_searchBar = nullptr;
    QLineEdit* m_searchField = nullptr;
    QToolButton* m_clearButton = nullptr;
    QPushButton* m_goButton = nullptr;
    QWidget* m_updatedRow = nullptr;
    QLabel* m_updatedIcon = nullptr;
    QLabel* m_updatedText = nullptr;
    QLabel* m_stationCount = nullptr;
    QStackedWidget* m_body = nullptr;
    QLabel* m_errorText = nullptr;
    WeatherPanes* m_panes = nullptr;
};

} // namespace qm
