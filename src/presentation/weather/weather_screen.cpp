#include "presentation/weather/weather_screen.h"

#include "presentation/common/app_theme.h"

#include "core/log/app_logger.h"
#include "data/aviation/airport_local_data_source.h"
#include "domain/weather/weather_repository.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/plain_failure.h"
#include "presentation/common/responsive.h"
#include "presentation/location/location_bloc.h"
#include "presentation/weather/hazard_sheet_parts.h"
#include "presentation/weather/conditions_list_view.h"
#include "presentation/weather/metar_card.h"
#include "presentation/weather/station_details_sheet.h"
#include "presentation/weather/weather_bloc.h"
#include "presentation/weather/weather_panes.h"
#include "presentation/weather/weather_screen_parts.h"
#include "presentation/weather/weather_screen_selection.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

const QString kWeatherScreenLog = QStringLiteral("WeatherScreen");

enum WeatherBodyPage { kPageInitial, kPageNoLocation, kPageLoading, kPageError, kPageContent };
QString weatherPositionText(const std::optional<LatLng>& p)
{
    return p ? QStringLiteral("(%1, %2)").arg(p->latitude).arg(p->longitude) : QStringLiteral("null");
}

QSet<QString> weatherMetarKeys(const WeatherState& state)
{
    QSet<QString> keys;
    for (const auto& [key, metar] : state.metars) {
        keys.insert(key);
    }
    return keys;
}

} // namespace

WeatherScreen::WeatherScreen(Services services, QWidget* parent)
    : QWidget(parent), m_airports(std::move(services.airports)), m_clock(*services.clock)
{
    setObjectName(QStringLiteral("weather_screen"));
    // The background through the palette: a style sheet here would restyle every card below.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(0xFF0F172A));
    setPalette(palette);
    setAutoFillBackground(true);
    WeatherBloc::Options options;
    options.enableAutoRefresh = true;
    m_bloc = std::make_unique<WeatherBloc>(std::move(services.repository), std::move(options), m_clock);
    // The screen's holder for everything built under it.
    m_scope = new HolderScope(this);
    m_scope->adopt(*m_bloc);
    buildUi();
    connect(m_bloc.get(), &WeatherBloc::stateChanged, this, &WeatherScreen::onWeatherChanged);
    m_locationTimer = m_clock.schedule(kLocationWaitMs, [this] {
        m_locationTimer.reset();
        onLocationTimeout();
    });
    render();
}

ConditionsListView* WeatherScreen::conditionsList() const { return m_panes->conditions(); }

WeatherScreen::~WeatherScreen()
{
    if (m_locationTimer) {
        m_clock.cancel(*m_locationTimer);
    }
    if (m_ageTimer) {
        m_clock.cancel(*m_ageTimer);
    }
    disconnect(m_locationConnection);
    m_bloc->close();
}

QString WeatherScreen::formatLastUpdated(const QDateTime& lastUpdated, const QDateTime& now)
{
    const qint64 seconds = lastUpdated.secsTo(now);
    if (seconds < 60) {
        return QStringLiteral("Updated just now");
    }
    const qint64 minutes = seconds / 60;
    if (minutes >= 60) {
        return QStringLiteral("Updated %1 hours ago").arg(minutes / 60);
    }
    return QStringLiteral("Updated %1 min ago").arg(minutes);
}

QStringList WeatherScreen::parseSearch(const QString& text)
{
    QStringList out;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QString id = piece.trimmed().toUpper();
        if (!id.isEmpty()) {
            out << id;
        }
    }
    return out;
}

void WeatherScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    attachLocation();
    m_panes->updateLayout();
    if (!m_initialLoadTried) {
        m_initialLoadTried = true;
        // After the first frame, as the page appears.
        QTimer::singleShot(0, this, [this] { tryLoadInitialWeather(); });
    }
}

void WeatherScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_panes->updateLayout();
}

void WeatherScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_showSearchBar) {
        setSearchBarVisible(false);
        return;
    }
    if (event->key() == Qt::Key_F5) {
        pullToRefresh();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WeatherScreen::attachLocation()
{
    if (m_location) {
        return;
    }
    m_location = HolderScope::find<LocationBloc>(this);
    if (m_location) {
        m_locationConnection = connect(m_location, &LocationBloc::stateChanged, this, &WeatherScreen::onLocationChanged);
    }
}

std::optional<LatLng> WeatherScreen::knownPosition() const
{
    if (!m_location || m_location->state().status != LocationStatus::tracking) {
        return std::nullopt;
    }
    return m_location->state().position;
}

void WeatherScreen::tryLoadInitialWeather()
{
    if (const auto position = knownPosition()) {
        sendNearbyAndWinds(*position);
    }
}

void WeatherScreen::sendNearbyAndWinds(LatLng position)
{
    m_bloc->add(LoadNearbyWeather{position.latitude, position.longitude, kNearbyRadiusNm});
    m_bloc->add(LoadWindsAloft{position.latitude, position.longitude, 100, 6});
}

void WeatherScreen::onLocationTimeout()
{
    if (m_bloc->state().status == WeatherStatus::initial) {
        m_locationUnavailable = true;
        render();
    }
}

void WeatherScreen::onLocationChanged()
{
    const std::optional<LatLng> position = knownPosition();
    AppLogger::debug(kWeatherScreenLog, QStringLiteral("LocationState changed - hasGps=%1, pos=%2")
                                            .arg(position ? QStringLiteral("true") : QStringLiteral("false"), weatherPositionText(position)));
    if (position) {
        if (m_locationTimer) {
            m_clock.cancel(*m_locationTimer);
            m_locationTimer.reset();
        }
        if (m_locationUnavailable) {
            m_locationUnavailable = false;
            render();
        }
    }
    if (m_searchMode || !position) {
        return;
    }
    const WeatherState& s = m_bloc->state();
    bool shouldLoad = false;
    if (s.status == WeatherStatus::initial || s.status == WeatherStatus::error) {
        shouldLoad = true;
    } else if (s.status == WeatherStatus::loaded) {
        shouldLoad = s.metars.empty();
    }
    AppLogger::debug(kWeatherScreenLog, QStringLiteral("shouldLoad=%1 (status=%2, metars=%3)")
                                            .arg(shouldLoad ? QStringLiteral("true") : QStringLiteral("false"),
                                                 enumToString(s.status))
                                            .arg(s.metars.size()));
    if (shouldLoad) {
        AppLogger::debug(kWeatherScreenLog, QStringLiteral("Dispatching LoadNearbyWeather"));
        sendNearbyAndWinds(*position);
    }
}

void WeatherScreen::onWeatherChanged()
{
    const WeatherState s = m_bloc->state();
    if (s.status == WeatherStatus::initial) {
        // A clear: what was asked for before belongs to the old stations.
        m_tafsAskedFor.reset();
        m_sigmetsAskedFor.reset();
        m_windsAskedFor.reset();
    }
    if (s.status == WeatherStatus::loaded && !s.metars.empty()) {
        const QSet<QString> stations = weatherMetarKeys(s);
        if (m_searchMode) {
            AppLogger::debug(kWeatherScreenLog, QStringLiteral("Search mode - checking for searched stations data"));
            for (const QString& id : m_searchedStations) {
                const Metar* metar = s.metars.find(id);
                if (!metar) {
                    continue;
                }
                if (s.windsAloft.empty() && m_windsAskedFor != stations) {
                    m_windsAskedFor = stations;
                    m_bloc->add(LoadWindsAloft{metar->location.latitude, metar->location.longitude, 100, 6});
                }
                break;
            }
        } else {
            if (s.tafs.empty() && m_tafsAskedFor != stations) {
                AppLogger::debug(kWeatherScreenLog, QStringLiteral("WeatherListener - Loading TAFs"));
                m_tafsAskedFor = stations;
                QStringList ids;
                for (const auto& [key, metar] : s.metars) {
                    ids << key;
                }
                m_bloc->add(LoadTaf{ids});
            }
            if (m_bloc->state().sigmets.empty() && m_sigmetsAskedFor != stations) {
                AppLogger::debug(kWeatherScreenLog, QStringLiteral("WeatherListener - Loading SIGMETs"));
                m_sigmetsAskedFor = stations;
                m_bloc->add(LoadSigmets{});
            }
            const std::optional<LatLng> position = knownPosition();
            if (m_bloc->state().windsAloft.empty() && position && m_windsAskedFor != stations) {
                AppLogger::debug(kWeatherScreenLog, QStringLiteral("WeatherListener - Loading Winds Aloft"));
                m_windsAskedFor = stations;
                m_bloc->add(LoadWindsAloft{position->latitude, position->longitude, 100, 6});
            }
        }
    }
    render();
}

void WeatherScreen::sendRefresh()
{
    // A refresh may bring what an empty answer lacked: let the listener ask once more.
    m_tafsAskedFor.reset();
    m_sigmetsAskedFor.reset();
    m_windsAskedFor.reset();
    m_bloc->add(RefreshWeather{});
}

void WeatherScreen::pullToRefresh()
{
    m_tafsAskedFor.reset();
    m_sigmetsAskedFor.reset();
    m_windsAskedFor.reset();
    if (m_searchMode) {
        m_bloc->add(LoadMetar{m_searchedStations});
        m_bloc->add(LoadTaf{m_searchedStations});
    } else {
        m_bloc->add(RefreshWeather{});
    }
}

void WeatherScreen::performSearch()
{
    const QString text = m_searchField->text();
    if (text.trimmed().isEmpty()) {
        return;
    }
    const QStringList stations = parseSearch(text);
    if (stations.isEmpty()) {
        return;
    }
    AppLogger::debug(kWeatherScreenLog, QStringLiteral("Search for [") + stations.join(QStringLiteral(", ")) + QLatin1Char(']'));
    m_searchField->clearFocus();
    m_searchMode = true;
    m_searchedStations = stations;
    m_bloc->add(ClearWeather{});
    m_bloc->add(LoadMetar{stations});
    m_bloc->add(LoadTaf{stations});
    loadNearbyForSearch(stations);
    m_searchField->clear();
    setSearchBarVisible(false);
}

void WeatherScreen::loadNearbyForSearch(QStringList stations)
{
    if (!m_airports) {
        return;
    }
    QPointer<WeatherScreen> self(this);
    std::shared_ptr<AirportLocalDataSource> airports = m_airports;
    auto run = [](QPointer<WeatherScreen> self, std::shared_ptr<AirportLocalDataSource> airports, QStringList stations) -> QCoro::Task<void> {
        try {
            std::optional<AirportModel> found;
            for (const QString& id : stations) {
                auto searching = airports->searchAirports(id);
                QList<AirportModel> matches = co_await std::move(searching);
                if (!matches.isEmpty()) {
                    found = matches.front();
                    break;
                }
            }
            if (!found) {
                co_return;
            }
            auto nearby = airports->getAirportsNearby(found->location, kNearbyRadiusNm);
            QList<AirportModel> around = co_await std::move(nearby);
            QStringList ids;
            for (const AirportModel& airport : around) {
                if (!airport.icaoId || airport.icaoId->isEmpty() || stations.contains(*airport.icaoId)) {
                    continue;
                }
                ids << *airport.icaoId;
                if (ids.size() == 20) {
                    break;
                }
            }
            if (!self || ids.isEmpty() || !self->m_searchMode || self->m_searchedStations != stations) {
                co_return;
            }
            self->m_bloc->add(LoadMetar{ids});
            self->m_bloc->add(LoadTaf{ids});
        } catch (const std::exception& e) {
            AppLogger::debug(kWeatherScreenLog, QStringLiteral("Error loading nearby weather: ") + QString::fromUtf8(e.what()));
        }
    };
    QCoro::Task<void> task = run(self, std::move(airports), std::move(stations));
    Q_UNUSED(task);
}

void WeatherScreen::exitSearchMode()
{
    m_searchMode = false;
    m_searchedStations.clear();
    m_bloc->add(ClearWeather{});
    if (const auto position = knownPosition()) {
        sendNearbyAndWinds(*position);
    }
    render();
}

void WeatherScreen::openStationSearch()
{
    setSearchBarVisible(true);
    QTimer::singleShot(0, this, [this] { m_searchField->setFocus(Qt::OtherFocusReason); });
}

void WeatherScreen::setSearchBarVisible(bool visible)
{
    m_showSearchBar = visible;
    m_searchBar->setVisible(visible);
    m_searchButton->setText(MaterialIcons::glyph(visible ? QStringLiteral("close") : QStringLiteral("search")));
    m_searchButton->setToolTip(visible ? QStringLiteral("Close search") : QStringLiteral("Search stations"));
    if (visible) {
        m_searchField->setFocus(Qt::OtherFocusReason);
    }
}

void WeatherScreen::showDetails(const Metar& metar)
{
    StationDetailsSheet::open(this, metar, m_bloc->state(), WeatherDisplayUnits::from(this), m_clock);
}

void WeatherScreen::scheduleAgeTick()
{
    if (m_ageTimer) {
        return;
    }
    // The age text follows the time between states.
    m_ageTimer = m_clock.schedule(30'000, [this] {
        m_ageTimer.reset();
        renderHeader();
    });
}

void WeatherScreen::buildUi()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("weather_header"));
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(16, 10, 12, 8);
    headerColumn->setSpacing(6);
    auto* titleRow = new QHBoxLayout;
    m_title = new QLabel(QStringLiteral("WEATHER"));
    m_title->setObjectName(QStringLiteral("weather_title"));
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    m_title->setFont(titleFont);
    m_title->setStyleSheet(QStringLiteral("color: #F1F5F9;"));
    titleRow->addWidget(m_title);
    titleRow->addStretch();
    m_searchButton = WeatherScreenParts::iconButton(QStringLiteral("weather_search_button"), QStringLiteral("search"), QStringLiteral("Search stations"));
    connect(m_searchButton, &QToolButton::clicked, this, [this] { setSearchBarVisible(!m_showSearchBar); });
    titleRow->addWidget(m_searchButton);
    m_refreshSpinner = new CircularProgressIndicator(QColor::fromRgba(0xFF60A5FA));
    m_refreshSpinner->setObjectName(QStringLiteral("weather_refresh_spinner"));
    m_refreshSpinner->setFixedSize(20, 20);
    titleRow->addWidget(m_refreshSpinner);
    m_refreshButton = WeatherScreenParts::iconButton(QStringLiteral("weather_refresh_button"), QStringLiteral("refresh"), QStringLiteral("Refresh (F5)"));
    connect(m_refreshButton, &QToolButton::clicked, this, &WeatherScreen::sendRefresh);
    titleRow->addWidget(m_refreshButton);
    headerColumn->addLayout(titleRow);

    m_searchBar = new QWidget;
    m_searchBar->setObjectName(QStringLiteral("weather_search_bar"));
    m_searchBar->setAttribute(Qt::WA_StyledBackground);
    m_searchBar->setStyleSheet(QStringLiteral("#weather_search_bar { background: #1E293B; border-radius: 10px; }"));
    auto* searchRow = new QHBoxLayout(m_searchBar);
    searchRow->setContentsMargins(10, 4, 6, 4);
    searchRow->setSpacing(6);
    searchRow->addWidget(HazardSheetParts::icon(QStringLiteral("search"), 18, QColor::fromRgba(0xFF94A3B8)));
    m_searchField = new QLineEdit;
    m_searchField->setObjectName(QStringLiteral("key_weather_search_field"));
    m_searchField->setPlaceholderText(QStringLiteral("Search airports (e.g., KJFK, KSEA)"));
    m_searchField->setStyleSheet(QStringLiteral("QLineEdit { color: #F1F5F9; background: transparent; border: none; font-size: 14px;"
                                                " padding: 6px 2px; }"));
    connect(m_searchField, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Letters capitalised as typed.
        const int cursor = m_searchField->cursorPosition();
        if (text != text.toUpper()) {
            m_searchField->setText(text.toUpper());
            m_searchField->setCursorPosition(cursor);
        }
    });
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_clearButton->setVisible(!text.isEmpty());
        m_goButton->setVisible(!text.isEmpty());
    });
    connect(m_searchField, &QLineEdit::returnPressed, this, &WeatherScreen::performSearch);
    searchRow->addWidget(m_searchField, 1);
    m_clearButton = WeatherScreenParts::iconButton(QStringLiteral("weather_search_clear"), QStringLiteral("close"), QStringLiteral("Clear"));
    m_clearButton->setFont(MaterialIcons::font(18));
    connect(m_clearButton, &QToolButton::clicked, m_searchField, &QLineEdit::clear);
    searchRow->addWidget(m_clearButton);
    m_goButton = new QPushButton(QStringLiteral("Go"));
    m_goButton->setObjectName(QStringLiteral("weather_search_go"));
    m_goButton->setCursor(Qt::PointingHandCursor);
    m_goButton->setStyleSheet(QStringLiteral("QPushButton { color: #0F172A; background: #60A5FA; border: none; border-radius: 6px;"
                                             " padding: 6px 14px; font-weight: bold; }"));
    connect(m_goButton, &QPushButton::clicked, this, &WeatherScreen::performSearch);
    searchRow->addWidget(m_goButton);
    m_clearButton->hide();
    m_goButton->hide();
    m_searchBar->hide();
    headerColumn->addWidget(m_searchBar);

    m_updatedRow = new QWidget;
    m_updatedRow->setObjectName(QStringLiteral("weather_updated_row"));
    auto* updated = new QHBoxLayout(m_updatedRow);
    updated->setContentsMargins(0, 0, 4, 0);
    updated->setSpacing(4);
    m_updatedIcon = HazardSheetParts::icon(QStringLiteral("schedule"), 13, QColor::fromRgba(0xFF64748B));
    updated->addWidget(m_updatedIcon);
    m_updatedText = new QLabel;
    m_updatedText->setObjectName(QStringLiteral("weather_updated_text"));
    updated->addWidget(m_updatedText);
    updated->addStretch();
    m_stationCount = new QLabel;
    m_stationCount->setObjectName(QStringLiteral("weather_station_count"));
    m_stationCount->setStyleSheet(QStringLiteral("color: #64748B; font-size: 12px;"));
    updated->addWidget(m_stationCount);
    headerColumn->addWidget(m_updatedRow);
    column->addWidget(header);

    m_body = new QStackedWidget;
    m_body->setObjectName(QStringLiteral("weather_body"));
    // Initial.
    auto* spinner = new CircularProgressIndicator(QColor::fromRgba(0xFF60A5FA));
    spinner->setFixedSize(32, 32);
    m_body->addWidget(WeatherScreenParts::statePage(QStringLiteral("weather_initial"), QStringLiteral("cloud"), QColor::fromRgba(0xFF60A5FA),
                                       QStringLiteral("Loading Weather"),
                                       new QLabel(QStringLiteral("Getting your location to find\nnearby weather stations...")), spinner));
    // No location.
    QPushButton* searchStations =
        WeatherScreenParts::actionButton(QStringLiteral("weather_search_stations_button"), QStringLiteral("search"), QStringLiteral("Search Stations"));
    connect(searchStations, &QPushButton::clicked, this, &WeatherScreen::openStationSearch);
    m_body->addWidget(WeatherScreenParts::statePage(
        QStringLiteral("weather_location_unavailable"), QStringLiteral("location_off"), QColor::fromRgba(0xFF94A3B8),
        QStringLiteral("Location Unavailable"),
        new QLabel(QStringLiteral("We couldn't get a GPS fix. Search for a weather station below, or enable location services to see "
                                  "nearby weather.")),
        searchStations));
    // Loading.
    auto* loading = new QWidget;
    loading->setObjectName(QStringLiteral("weather_loading"));
    auto* loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addStretch();
    auto* loadingSpinner = new CircularProgressIndicator(QColor::fromRgba(0xFF60A5FA));
    loadingSpinner->setFixedSize(32, 32);
    loadingColumn->addWidget(loadingSpinner, 0, Qt::AlignHCenter);
    auto* fetching = new QLabel(QStringLiteral("Fetching weather data..."));
    fetching->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 13px;"));
    loadingColumn->addWidget(fetching, 0, Qt::AlignHCenter);
    loadingColumn->addStretch();
    m_body->addWidget(loading);
    // Error.
    m_errorText = new QLabel;
    m_errorText->setObjectName(QStringLiteral("weather_error_message"));
    QPushButton* retry = WeatherScreenParts::actionButton(QStringLiteral("weather_retry_button"), QStringLiteral("refresh"), QStringLiteral("Retry"));
    connect(retry, &QPushButton::clicked, this, &WeatherScreen::sendRefresh);
    m_body->addWidget(WeatherScreenParts::statePage(QStringLiteral("weather_error"), QStringLiteral("cloud_off"), QColor::fromRgba(0xFFEF4444),
                                       QStringLiteral("Weather Unavailable"), m_errorText, retry, true));

    // Content.
    m_panes = new WeatherPanes(m_clock, palette(), [this](const Metar& metar) { showDetails(metar); }, [this] { exitSearchMode(); });
    m_body->addWidget(m_panes);
    column->addWidget(m_body, 1);
}

void WeatherScreen::render()
{
    renderHeader();
    const WeatherState& s = m_bloc->state();
    int page = kPageContent;
    if (s.status == WeatherStatus::initial) {
        page = m_locationUnavailable ? kPageNoLocation : kPageInitial;
    } else if (s.status == WeatherStatus::loading && s.metars.empty()) {
        page = kPageLoading;
    } else if (s.status == WeatherStatus::error && s.metars.empty()) {
        page = kPageError;
        // A connection failure in plain words; its technical text stays at hand in the tooltip.
        const QString message = s.errorMessage.value_or(QStringLiteral("Unknown error"));
        m_errorText->setText(PlainFailure::text(message, QStringLiteral("the weather service")));
        m_errorText->setToolTip(PlainFailure::isConnectionFailure(message) ? message : QString());
    }
    m_body->setCurrentIndex(page);
    if (page == kPageContent) {
        renderPanes();
    }
}

void WeatherScreen::renderHeader()
{
    const WeatherState& s = m_bloc->state();
    const bool loading = s.status == WeatherStatus::loading;
    m_refreshButton->setEnabled(!loading);
    m_refreshButton->setVisible(!loading);
    m_refreshSpinner->setVisible(loading);
    m_updatedRow->setVisible(s.lastUpdated.has_value());
    if (s.lastUpdated) {
        const QDateTime now = m_clock.now();
        const QColor color = QColor::fromRgba(s.isStale(now) ? 0xFFFBBF24 : 0xFF64748B);
        m_updatedText->setText(formatLastUpdated(*s.lastUpdated, now));
        m_updatedText->setProperty("color", color);
        m_updatedText->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(color.name()));
        m_updatedIcon->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
        m_stationCount->setText(QStringLiteral("%1 stations").arg(s.metars.size()));
        scheduleAgeTick();
    }
}

void WeatherScreen::renderPanes()
{
    std::vector<Sigmet> advisories;
    if (!m_searchMode && m_location) {
        advisories = WeatherScreenSelection::filteredSigmets(m_bloc->state(), m_location->state());
    }
    m_panes->render(m_bloc->state(), m_searchMode, m_searchedStations, std::move(advisories));
}

} // namespace qm
