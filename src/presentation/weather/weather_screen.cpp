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
#include "presentation/weather/sigmet_card.h"
#include "presentation/weather/station_details_sheet.h"
#include "presentation/weather/taf_card.h"
#include "presentation/weather/weather_bloc.h"
#include "presentation/weather/weather_screen_selection.h"
#include "presentation/weather/weather_section_header.h"
#include "presentation/weather/winds_aloft_card.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm {
namespace {

const QString kWeatherScreenLog = QStringLiteral("WeatherScreen");

enum WeatherBodyPage { kPageInitial, kPageNoLocation, kPageLoading, kPageError, kPageContent };
enum WeatherPane { kPaneConditions, kPaneForecasts, kPaneWinds };

const QRgb kPaneColors[3] = {0xFF60A5FA, 0xFF22D3EE, 0xFFE879F9};

QToolButton* weatherIconButton(const QString& name, const QString& icon, const QString& tip)
{
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setText(MaterialIcons::glyph(icon));
    button->setFont(MaterialIcons::font(22));
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { color: #CBD5E1; background: transparent; border: none; padding: 6px;"
                                         " border-radius: 8px; } QToolButton:hover { background: #1E293B; }"
                                         " QToolButton:disabled { color: #475569; }"));
    return button;
}

QPushButton* weatherActionButton(const QString& name, const QString& icon, const QString& text)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setIcon(MaterialIcons::icon(icon, QColor::fromRgba(0xFF0F172A)));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: #0F172A; background: #60A5FA; border: none; border-radius: 8px;"
                                         " padding: 8px 16px; font-weight: bold; } QPushButton:hover { background: #93C5FD; }"));
    return button;
}

// A centred state: icon, title, text, and an optional button and spinner.
QWidget* weatherStatePage(const QString& name, const QString& icon, QColor iconColor, const QString& title, QLabel* text,
                          QWidget* extra, bool tintIcon = false)
{
    auto* page = new QWidget;
    page->setObjectName(name);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(12);
    column->addStretch();
    QLabel* glyph = HazardSheetParts::icon(icon, 48, iconColor);
    if (tintIcon) {
        glyph->setFixedSize(80, 80);
        glyph->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 40px;")
                                 .arg(iconColor.name(), AppTheme::rgba(iconColor, 0.1)));
    }
    column->addWidget(glyph, 0, Qt::AlignHCenter);
    auto* heading = new QLabel(title);
    heading->setObjectName(name + QStringLiteral("_title"));
    heading->setStyleSheet(QStringLiteral("color: #F1F5F9; font-size: 18px; font-weight: bold;"));
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    if (text) {
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        text->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 13px;"));
        // Full width of a narrow centre column: a wrapped label given an alignment in its layout
        // is not given the height its lines need.
        auto* middle = new QHBoxLayout;
        middle->addStretch(1);
        text->setMinimumWidth(200);
        text->setMaximumWidth(440);
        middle->addWidget(text, 4);
        middle->addStretch(1);
        column->addLayout(middle);
    }
    if (extra) {
        column->addWidget(extra, 0, Qt::AlignHCenter);
    }
    column->addStretch();
    return page;
}

QWidget* weatherEmptySection(const QString& name, const QString& text, const QString& hint = QString(), QWidget* extra = nullptr)
{
    auto* box = new QWidget;
    box->setObjectName(name);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#%1 { background: #1E293B; border-radius: 12px; }").arg(name));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 24, 16, 24);
    column->setSpacing(8);
    auto* label = new QLabel(text);
    label->setObjectName(name + QStringLiteral("_text"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #CBD5E1; font-size: 14px;"));
    column->addWidget(label);
    if (!hint.isEmpty()) {
        auto* sub = new QLabel(hint);
        sub->setAlignment(Qt::AlignCenter);
        sub->setStyleSheet(QStringLiteral("color: #64748B; font-size: 12px;"));
        column->addWidget(sub);
    }
    if (extra) {
        column->addWidget(extra, 0, Qt::AlignHCenter);
    }
    return box;
}

QLabel* weatherAttribution()
{
    auto* label = new QLabel(QStringLiteral("Data source: ") + WeatherScreen::kDataSourceName);
    label->setObjectName(QStringLiteral("weather_attribution"));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: #64748B; font-size: 11px; padding: 8px;"));
    return label;
}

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

struct WeatherScreen::PaneInputs {
    std::vector<Metar> metars;
    std::vector<std::pair<QString, Taf>> tafs;
    std::vector<WindsAloftForecast> winds;
    std::vector<Sigmet> advisories;
    bool searchMode = false;
    QStringList searched;
    WeatherDisplayUnits units;
    bool operator==(const PaneInputs&) const = default;
};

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
    updatePaneLayout();
    if (!m_initialLoadTried) {
        m_initialLoadTried = true;
        // After the first frame, as the page appears.
        QTimer::singleShot(0, this, [this] { tryLoadInitialWeather(); });
    }
}

void WeatherScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updatePaneLayout();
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
    m_searchButton = weatherIconButton(QStringLiteral("weather_search_button"), QStringLiteral("search"), QStringLiteral("Search stations"));
    connect(m_searchButton, &QToolButton::clicked, this, [this] { setSearchBarVisible(!m_showSearchBar); });
    titleRow->addWidget(m_searchButton);
    m_refreshSpinner = new CircularProgressIndicator(QColor::fromRgba(0xFF60A5FA));
    m_refreshSpinner->setObjectName(QStringLiteral("weather_refresh_spinner"));
    m_refreshSpinner->setFixedSize(20, 20);
    titleRow->addWidget(m_refreshSpinner);
    m_refreshButton = weatherIconButton(QStringLiteral("weather_refresh_button"), QStringLiteral("refresh"), QStringLiteral("Refresh (F5)"));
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
    m_clearButton = weatherIconButton(QStringLiteral("weather_search_clear"), QStringLiteral("close"), QStringLiteral("Clear"));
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
    m_body->addWidget(weatherStatePage(QStringLiteral("weather_initial"), QStringLiteral("cloud"), QColor::fromRgba(0xFF60A5FA),
                                       QStringLiteral("Loading Weather"),
                                       new QLabel(QStringLiteral("Getting your location to find\nnearby weather stations...")), spinner));
    // No location.
    QPushButton* searchStations =
        weatherActionButton(QStringLiteral("weather_search_stations_button"), QStringLiteral("search"), QStringLiteral("Search Stations"));
    connect(searchStations, &QPushButton::clicked, this, &WeatherScreen::openStationSearch);
    m_body->addWidget(weatherStatePage(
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
    QPushButton* retry = weatherActionButton(QStringLiteral("weather_retry_button"), QStringLiteral("refresh"), QStringLiteral("Retry"));
    connect(retry, &QPushButton::clicked, this, &WeatherScreen::sendRefresh);
    m_body->addWidget(weatherStatePage(QStringLiteral("weather_error"), QStringLiteral("cloud_off"), QColor::fromRgba(0xFFEF4444),
                                       QStringLiteral("Weather Unavailable"), m_errorText, retry, true));

    // Content.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("weather_content"));
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    m_banner = new QWidget;
    m_banner->setObjectName(QStringLiteral("weather_search_banner"));
    m_banner->setAttribute(Qt::WA_StyledBackground);
    m_banner->setStyleSheet(QStringLiteral("#weather_search_banner { background: rgba(96,165,250,0.12); border-bottom: 1px solid #1E3A5F; }"));
    auto* bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(16, 6, 12, 6);
    bannerRow->addWidget(HazardSheetParts::icon(QStringLiteral("search"), 16, QColor::fromRgba(0xFF60A5FA)));
    m_bannerText = new QLabel;
    m_bannerText->setObjectName(QStringLiteral("weather_banner_text"));
    m_bannerText->setStyleSheet(QStringLiteral("color: #BFDBFE; font-size: 13px;"));
    m_bannerText->setMinimumWidth(40);
    m_bannerText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bannerRow->addWidget(m_bannerText, 1);
    auto* local = new QPushButton(QStringLiteral("Local"));
    local->setObjectName(QStringLiteral("weather_local_button"));
    local->setIcon(MaterialIcons::icon(QStringLiteral("near_me"), QColor::fromRgba(0xFF60A5FA)));
    local->setCursor(Qt::PointingHandCursor);
    local->setToolTip(QStringLiteral("Return to local weather"));
    local->setStyleSheet(QStringLiteral("QPushButton { color: #60A5FA; background: transparent; border: 1px solid #1E40AF; border-radius: 6px;"
                                        " padding: 4px 10px; font-weight: bold; }"));
    connect(local, &QPushButton::clicked, this, &WeatherScreen::exitSearchMode);
    bannerRow->addWidget(local);
    contentColumn->addWidget(m_banner);

    m_tabs = new QTabBar;
    m_tabs->setObjectName(QStringLiteral("weather_tabs"));
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setDrawBase(false);
    const QString paneNames[3] = {QStringLiteral("Conditions"), QStringLiteral("Forecasts"), QStringLiteral("Winds")};
    for (int i = 0; i < 3; ++i) {
        m_tabs->addTab(paneNames[i]);
        auto* badge = new QLabel;
        badge->setObjectName(QStringLiteral("weather_tab_badge_%1").arg(i));
        const QColor color = QColor::fromRgba(kPaneColors[i]);
        badge->setProperty("color", color);
        badge->setAlignment(Qt::AlignCenter);
        badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 9px; font-size: 11px;"
                                            " font-weight: bold;")
                                 .arg(color.name(), AppTheme::rgba(color, 0.2)));
        m_badges[i] = badge;
        m_tabs->setTabButton(i, QTabBar::RightSide, badge);
    }
    m_conditionsDot = new QWidget;
    m_conditionsDot->setObjectName(QStringLiteral("weather_conditions_dot"));
    m_conditionsDot->setFixedSize(8, 8);
    m_conditionsDot->setAttribute(Qt::WA_StyledBackground);
    m_conditionsDot->setStyleSheet(QStringLiteral("background: #FBBF24; border-radius: 4px;"));
    m_tabs->setTabButton(kPaneConditions, QTabBar::LeftSide, m_conditionsDot);
    connect(m_tabs, &QTabBar::currentChanged, this, [this] { updatePaneLayout(); });
    contentColumn->addWidget(m_tabs, 0, Qt::AlignLeft);

    auto* panes = new QWidget;
    auto* paneRow = new QHBoxLayout(panes);
    paneRow->setContentsMargins(0, 0, 0, 0);
    paneRow->setSpacing(0);
    const QString paneKeys[3] = {QStringLiteral("weather_pane_conditions"), QStringLiteral("weather_pane_forecasts"),
                                 QStringLiteral("weather_pane_winds")};
    for (int i = 0; i < 3; ++i) {
        if (i == kPaneConditions) {
            // A model/view list: the pane can hold thousands of stations.
            m_conditions = new ConditionsListView(m_clock);
            m_conditions->setObjectName(paneKeys[i]);
            QPalette palette = this->palette();
            palette.setColor(QPalette::Base, palette.color(QPalette::Window));
            m_conditions->setPalette(palette);
            m_conditions->setOnOpen([this](const Metar& metar) { showDetails(metar); });
            m_panes[i] = m_conditions;
            paneRow->addWidget(m_conditions, 1);
            auto* divider = new QWidget;
            divider->setFixedWidth(1);
            divider->setAttribute(Qt::WA_StyledBackground);
            divider->setStyleSheet(QStringLiteral("background: #1E293B;"));
            m_dividers[i] = divider;
            paneRow->addWidget(divider);
            continue;
        }
        auto* scroll = new QScrollArea;
        scroll->setObjectName(paneKeys[i]);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        auto* inner = new QWidget;
        inner->setObjectName(paneKeys[i] + QStringLiteral("_list"));
        inner->setPalette(this->palette());
        inner->setAutoFillBackground(true);
        auto* list = new QVBoxLayout(inner);
        list->setContentsMargins(12, 8, 12, 12);
        list->setSpacing(10);
        scroll->setWidget(inner);
        m_panes[i] = scroll;
        m_paneLists[i] = list;
        paneRow->addWidget(scroll, 1);
        if (i < 2) {
            auto* divider = new QWidget;
            divider->setFixedWidth(1);
            divider->setAttribute(Qt::WA_StyledBackground);
            divider->setStyleSheet(QStringLiteral("background: #1E293B;"));
            m_dividers[i] = divider;
            paneRow->addWidget(divider);
        }
    }
    contentColumn->addWidget(panes, 1);
    m_body->addWidget(content);
    column->addWidget(m_body, 1);
}

void WeatherScreen::updatePaneLayout()
{
    if (!m_tabs) {
        return;
    }
    const bool wide = Responsive::isExpanded(this);
    m_tabs->setVisible(!wide);
    for (int i = 0; i < 3; ++i) {
        m_panes[i]->setVisible(wide || m_tabs->currentIndex() == i);
    }
    for (QWidget* divider : m_dividers) {
        divider->setVisible(wide);
    }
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
    const WeatherState& s = m_bloc->state();
    PaneInputs inputs;
    inputs.metars = WeatherScreenSelection::filteredMetars(s, m_searchMode, m_searchedStations);
    inputs.tafs = WeatherScreenSelection::filteredTafs(s, m_searchMode, m_searchedStations);
    inputs.winds = s.sortedWindsAloft();
    if (!m_searchMode && m_location) {
        inputs.advisories = WeatherScreenSelection::filteredSigmets(s, m_location->state());
    }
    inputs.searchMode = m_searchMode;
    inputs.searched = m_searchedStations;
    inputs.units = WeatherDisplayUnits::from(this);

    m_banner->setVisible(m_searchMode);
    if (m_searchMode) {
        const QString text = QStringLiteral("Area: ") + m_searchedStations.join(QStringLiteral(", ")) + QStringLiteral(" + nearby");
        m_bannerText->setToolTip(text);
        m_bannerText->setText(m_bannerText->fontMetrics().elidedText(text, Qt::ElideRight, std::max(40, m_bannerText->width())));
        m_bannerText->setProperty("fullText", text);
    }
    m_conditionsDot->setVisible(!m_searchMode && !inputs.advisories.empty());
    const std::size_t counts[3] = {inputs.metars.size(), inputs.tafs.size(), s.windsAloft.size()};
    for (int i = 0; i < 3; ++i) {
        const QString text = QString::number(counts[i]);
        if (m_badges[i]->text() != text) {
            m_badges[i]->setText(text);
            m_badges[i]->setFixedSize(m_badges[i]->fontMetrics().horizontalAdvance(text) + 14, 18);
            // The tab bar sizes its tabs when a tab's text changes.
            m_tabs->setTabText(i, m_tabs->tabText(i));
        }
        m_badges[i]->setVisible(counts[i] > 0);
    }

    if (m_built && *m_built == inputs) {
        return;
    }
    const auto clearList = [](QVBoxLayout* list) {
        while (QLayoutItem* item = list->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
    };
    const QString searchedText = m_searchedStations.join(QStringLiteral(", "));

    const bool metarsChanged = !m_built || m_built->metars != inputs.metars || m_built->advisories != inputs.advisories ||
                               m_built->searchMode != inputs.searchMode || m_built->searched != inputs.searched ||
                               m_built->units != inputs.units;
    if (metarsChanged) {
        std::vector<QWidget*> leading;
        if (!m_searchMode && !inputs.advisories.empty()) {
            leading.push_back(WeatherSectionHeader::make(QStringLiteral("warning_amber"), QStringLiteral("ADVISORIES"),
                                                         QStringLiteral("weather_advisories_header")));
            for (const Sigmet& sigmet : inputs.advisories) {
                leading.push_back(new SigmetCard(sigmet, m_clock.now()));
            }
        }
        leading.push_back(WeatherSectionHeader::make(QStringLiteral("thermostat"), QStringLiteral("CURRENT CONDITIONS")));
        if (inputs.metars.empty()) {
            leading.push_back(weatherEmptySection(QStringLiteral("weather_no_metars"),
                                                  m_searchMode ? QStringLiteral("No METAR data found for ") + searchedText
                                                               : QStringLiteral("No METAR data available")));
        }
        m_conditions->setContent(std::move(leading), inputs.metars, inputs.units, {weatherAttribution()});
    }

    if (!m_built || m_built->tafs != inputs.tafs || m_built->searchMode != inputs.searchMode || m_built->units != inputs.units ||
        m_built->searched != inputs.searched) {
        QVBoxLayout* list = m_paneLists[kPaneForecasts];
        clearList(list);
        if (inputs.tafs.empty()) {
            list->addWidget(weatherEmptySection(QStringLiteral("weather_no_tafs"),
                                                m_searchMode ? QStringLiteral("No TAF data found for ") + searchedText
                                                             : QStringLiteral("No TAF data available"),
                                                QStringLiteral("TAFs show forecast conditions\nfor the next 24-30 hours")));
        } else {
            list->addWidget(WeatherSectionHeader::make(QStringLiteral("calendar_today"), QStringLiteral("TERMINAL FORECASTS")));
            for (const auto& [key, taf] : inputs.tafs) {
                list->addWidget(new TafCard(taf, inputs.units, m_clock, false, false));
            }
            list->addWidget(weatherAttribution());
        }
        list->addStretch();
    }

    if (!m_built || m_built->winds != inputs.winds || m_built->searchMode != inputs.searchMode || m_built->units != inputs.units) {
        QVBoxLayout* list = m_paneLists[kPaneWinds];
        clearList(list);
        if (inputs.winds.empty() && m_searchMode) {
            QPushButton* back = weatherActionButton(QStringLiteral("weather_return_local_button"), QStringLiteral("near_me"),
                                                    QStringLiteral("Return to local weather"));
            connect(back, &QPushButton::clicked, this, &WeatherScreen::exitSearchMode);
            list->addWidget(weatherEmptySection(QStringLiteral("weather_winds_loading"), QStringLiteral("Loading winds aloft..."), QString(), back));
        } else if (inputs.winds.empty()) {
            list->addWidget(weatherEmptySection(QStringLiteral("weather_no_winds"), QStringLiteral("No winds aloft data available"),
                                                QStringLiteral("Winds aloft forecasts show wind\nand temperature at altitude")));
        } else {
            list->addWidget(WeatherSectionHeader::make(QStringLiteral("air"), QStringLiteral("WINDS ALOFT")));
            for (const WindsAloftForecast& forecast : inputs.winds) {
                list->addWidget(new WindsAloftCard(forecast, inputs.units));
            }
            list->addWidget(weatherAttribution());
        }
        list->addStretch();
    }
    m_built = std::make_unique<PaneInputs>(std::move(inputs));
}

} // namespace qm
