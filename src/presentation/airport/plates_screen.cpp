#include "presentation/airport/plates_screen.h"

#include "core/error/error_message.h"
#include "core/log/app_logger.h"
#include "data/aviation/airport_local_data_source.h"
#include "data/fbo/fbo_repository.h"
#include "data/plates/plates_local_data_source.h"
#include "data/weather/weather_service.h"
#include "domain/weather/weather_repository.h"
#include "presentation/airport/airport_bloc.h"
#include "presentation/airport/airport_comms_tab.h"
#include "presentation/airport/airport_header.h"
#include "presentation/airport/airport_info_tab.h"
#include "presentation/airport/airport_notams_tab.h"
#include "presentation/airport/airport_plates_tab.h"
#include "presentation/airport/airport_search_result_tile.h"
#include "presentation/airport/airport_services_tab.h"
#include "presentation/airport/airport_weather_tab.h"
#include "presentation/common/app_router.h"
#include "presentation/common/circular_progress_indicator.h"
#include "presentation/common/elided_label.h"
#include "presentation/common/material_icons.h"
#include "presentation/common/message_area.h"
#include "presentation/common/responsive.h"
#include "presentation/fbo/fuel_price_correction_sheet.h"
#include "presentation/notam/notam_bloc.h"
#include "presentation/notam/notam_search_sheet.h"
#include "presentation/plates/plate_viewer_route.h"
#include "presentation/weather/weather_bloc.h"
#include "presentation/weather/weather_display_units.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <exception>

namespace qm {
namespace {

const QString kPlatesScreenLog = QStringLiteral("PlatesScreen");

enum PlatesTab { infoTab, weatherTab, notamsTab, commsTab, platesTab, servicesTab, tabCount };

QScrollArea* platesScroll(const QString& name)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    return scroll;
}

QLabel* platesGlyph(const QString& name, int size, const QString& color)
{
    auto* label = new QLabel(MaterialIcons::glyph(name));
    label->setFont(MaterialIcons::font(size));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color));
    return label;
}

QToolButton* platesIconButton(const QString& name, const QString& icon, const QString& tooltip, const QString& color)
{
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setToolTip(tooltip);
    button->setIcon(MaterialIcons::icon(icon, QColor(color)));
    button->setIconSize(QSize(20, 20));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { background: #1E293B; border: none; border-radius: 8px; padding: 6px; }"
                                         "QToolButton:hover { background: #334155; }"));
    return button;
}

template <typename T>
void replaceWhenDifferent(T& shown, const T& current, bool& changed)
{
    if (!(shown == current)) {
        shown = current;
        changed = true;
    }
}

} // namespace

PlatesScreen::PlatesScreen(AirportBloc& airports, PlatesScreenServices services, std::optional<QString> airport, QWidget* parent)
    : QWidget(parent), m_airports(airports), m_services(std::move(services)), m_clock(*m_services.clock)
{
    setObjectName(QStringLiteral("plates_screen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#plates_screen { background: #020617; }"));

    m_weather = std::make_unique<WeatherBloc>(std::move(m_services.weatherRepository), WeatherBloc::Options{}, m_clock);
    if (m_services.makeWeatherService) {
        m_notams = std::make_unique<NotamBloc>(m_services.makeWeatherService(), m_clock);
        connect(m_notams.get(), &BlocBase::stateChanged, this, &PlatesScreen::onNotamState);
    }
    connect(m_weather.get(), &BlocBase::stateChanged, this, &PlatesScreen::onWeatherState);
    m_airportsAlive = &m_airports;
    connect(&m_airports, &BlocBase::stateChanged, this, &PlatesScreen::onAirportState);

    buildSkeleton();
    loadPriceIndexes();
    m_airports.add(LoadAirportCount{});
    onAirportState();
    setRouteAirport(airport);
}

PlatesScreen::~PlatesScreen()
{
    // The route's holder may be gone already (its scope goes with the page, before the screen).
    if (m_airportsAlive) {
        disconnect(m_airportsAlive, nullptr, this, nullptr);
    }
    disconnect(m_weather.get(), nullptr, this, nullptr);
    m_weather->close();
    if (m_notams) {
        disconnect(m_notams.get(), nullptr, this, nullptr);
        m_notams->close();
    }
}

QStringList PlatesScreen::plateAirportIdCandidates(const QString& airportId, const std::optional<QString>& icaoId)
{
    QStringList candidates;
    const auto add = [&candidates](const QString& id) {
        if (!id.isEmpty() && !candidates.contains(id)) {
            candidates << id;
        }
    };
    const QString a = airportId.trimmed().toUpper();
    add(a);
    if (a.size() == 4 && a.startsWith(QLatin1Char('K'))) {
        add(a.mid(1));
    }
    static const QRegularExpression threeLetters(QStringLiteral("^[A-Z]{3}$"));
    if (threeLetters.match(a).hasMatch()) {
        add(QStringLiteral("K") + a);
    }
    if (icaoId) {
        add(icaoId->trimmed().toUpper());
    }
    return candidates;
}

QString PlatesScreen::displayId(const Airport& airport)
{
    return airport.icaoId && !airport.icaoId->isEmpty() ? *airport.icaoId : airport.id;
}

QString PlatesScreen::addToRouteLocation(const Airport& airport, const QString& id)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("addAirport"), id);
    query.addQueryItem(QStringLiteral("lat"), QString::number(airport.location.latitude, 'g', QLocale::FloatingPointShortest));
    query.addQueryItem(QStringLiteral("lng"), QString::number(airport.location.longitude, 'g', QLocale::FloatingPointShortest));
    QUrl url(QStringLiteral("/map"));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

std::optional<double> PlatesScreen::cheapestPrice(const Airport& airport, bool jetA) const
{
    const QHash<QString, double>& index = jetA ? m_priceJetA : m_price100ll;
    QStringList keys;
    if (airport.icaoId) {
        keys << *airport.icaoId << airport.icaoId->toUpper();
    }
    keys << airport.id << airport.id.toUpper();
    for (const QString& key : keys) {
        const auto it = index.constFind(key);
        if (it != index.constEnd()) {
            return *it;
        }
    }
    return std::nullopt;
}

void PlatesScreen::buildSkeleton()
{
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Left: the search header over the results, the empty state or (compact) the details.
    m_leftPane = new QWidget;
    m_leftPane->setObjectName(QStringLiteral("plates_search_column"));
    auto* left = new QVBoxLayout(m_leftPane);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);

    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("plates_search_header"));
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(12, 12, 12, 12);
    headerColumn->setSpacing(12);
    auto* field = new QWidget;
    field->setObjectName(QStringLiteral("plates_search_box"));
    field->setAttribute(Qt::WA_StyledBackground);
    field->setStyleSheet(QStringLiteral("#plates_search_box { background: #1E293B; border-radius: 12px; }"));
    auto* fieldRow = new QHBoxLayout(field);
    fieldRow->setContentsMargins(10, 2, 6, 2);
    fieldRow->setSpacing(6);
    fieldRow->addWidget(platesGlyph(QStringLiteral("search"), 20, QStringLiteral("#94A3B8")));
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("plates_search_field"));
    m_search->setPlaceholderText(QStringLiteral("Search airports (KSEA, Seattle, etc.)"));
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: #F1F5F9; font-family: monospace; "
                                           "font-size: 13px; padding: 9px 2px; }"));
    connect(m_search, &QLineEdit::textEdited, this, &PlatesScreen::onSearchEdited);
    connect(m_search, &QLineEdit::returnPressed, this, &PlatesScreen::onSearchSubmitted);
    fieldRow->addWidget(m_search, 1);
    m_searchTrailing = new QStackedWidget;
    m_searchTrailing->setFixedSize(30, 30);
    m_searchTrailing->addWidget(new QWidget);
    auto* ring = new CircularProgressIndicator(QColor::fromRgba(0xFF60A5FA));
    ring->setObjectName(QStringLiteral("plates_search_progress"));
    ring->setFixedSize(18, 18);
    auto* ringHost = new QWidget;
    auto* ringLayout = new QHBoxLayout(ringHost);
    ringLayout->setContentsMargins(6, 6, 6, 6);
    ringLayout->addWidget(ring);
    m_searchTrailing->addWidget(ringHost);
    auto* clear = new QToolButton;
    clear->setObjectName(QStringLiteral("plates_search_clear"));
    clear->setToolTip(QStringLiteral("Clear search"));
    clear->setIcon(MaterialIcons::icon(QStringLiteral("close")));
    clear->setAutoRaise(true);
    clear->setCursor(Qt::PointingHandCursor);
    connect(clear, &QToolButton::clicked, this, &PlatesScreen::clearSearch);
    m_searchTrailing->addWidget(clear);
    fieldRow->addWidget(m_searchTrailing);
    headerColumn->addWidget(field);
    m_selectedBarHost = new QWidget;
    m_selectedBarHost->setObjectName(QStringLiteral("plates_selected_bar_host"));
    auto* barLayout = new QVBoxLayout(m_selectedBarHost);
    barLayout->setContentsMargins(0, 0, 0, 0);
    headerColumn->addWidget(m_selectedBarHost);
    left->addWidget(header);

    m_leftBody = new QStackedWidget;
    m_resultsScroll = platesScroll(QStringLiteral("plates_results"));
    m_emptyScroll = platesScroll(QStringLiteral("plates_empty_scroll"));
    m_compactDetailsHost = new QWidget;
    auto* compactLayout = new QVBoxLayout(m_compactDetailsHost);
    compactLayout->setContentsMargins(0, 0, 0, 0);
    m_leftBody->addWidget(m_resultsScroll);
    m_leftBody->addWidget(m_emptyScroll);
    m_leftBody->addWidget(m_compactDetailsHost);
    left->addWidget(m_leftBody, 1);
    root->addWidget(m_leftPane);

    m_divider = new QFrame;
    m_divider->setFixedWidth(1);
    m_divider->setStyleSheet(QStringLiteral("background: #1E293B;"));
    root->addWidget(m_divider);

    m_rightPane = new QWidget;
    m_rightPane->setObjectName(QStringLiteral("plates_details_pane"));
    auto* right = new QVBoxLayout(m_rightPane);
    right->setContentsMargins(0, 0, 0, 0);
    m_rightBody = new QStackedWidget;
    auto* none = new QLabel(QStringLiteral("Select an airport to view details"));
    none->setObjectName(QStringLiteral("plates_no_selection"));
    none->setAlignment(Qt::AlignCenter);
    none->setStyleSheet(QStringLiteral("color: #64748B; font-size: 14px;"));
    m_noSelection = none;
    m_wideDetailsHost = new QWidget;
    auto* wideLayout = new QVBoxLayout(m_wideDetailsHost);
    wideLayout->setContentsMargins(0, 0, 0, 0);
    m_rightBody->addWidget(m_noSelection);
    m_rightBody->addWidget(m_wideDetailsHost);
    right->addWidget(m_rightBody);
    root->addWidget(m_rightPane, 1);

    // The airport details: header, tab bar, pages.
    m_details = new QWidget;
    m_details->setObjectName(QStringLiteral("plates_airport_details"));
    auto* details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(0);
    m_headerSlot = new QVBoxLayout;
    m_headerSlot->setContentsMargins(0, 0, 0, 0);
    details->addLayout(m_headerSlot);
    m_tabs = new QTabBar;
    m_tabs->setObjectName(QStringLiteral("airport_tabs"));
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setDrawBase(false);
    for (const char* title : {"Info", "Weather", "NOTAMs", "Comms", "Plates", "Services"}) {
        m_tabs->addTab(QString::fromLatin1(title));
    }
    details->addWidget(m_tabs);
    m_pages = new QStackedWidget;
    for (const char* name : {"airport_page_info", "airport_page_weather", "airport_page_notams", "airport_page_comms", "airport_page_plates",
                             "airport_page_services"}) {
        m_pages->addWidget(platesScroll(QString::fromLatin1(name)));
    }
    details->addWidget(m_pages, 1);
    connect(m_tabs, &QTabBar::currentChanged, m_pages, &QStackedWidget::setCurrentIndex);
}

void PlatesScreen::setPage(int index, QWidget* content)
{
    auto* scroll = static_cast<QScrollArea*>(m_pages->widget(index));
    content->setAutoFillBackground(false);
    scroll->setWidget(content);
}

// ---- Route hand-off and selection ------------------------------------------------------------

void PlatesScreen::setRouteAirport(const std::optional<QString>& airport)
{
    if (!airport || airport->isEmpty() || airport == m_routeAirport) {
        return;
    }
    m_routeAirport = airport;
    const QString id = *airport;
    QPointer<PlatesScreen> self(this);
    QTimer::singleShot(0, this, [self, id] {
        if (self) {
            self->selectFromRoute(id);
        }
    });
}

void PlatesScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    applyLayout();
}

void PlatesScreen::beginAirport(const QString& weatherKey)
{
    ++m_selection;
    // Another airport: what the weather holder holds or still fetches is the previous one's.
    if (weatherKey.toUpper() != m_weatherKey.toUpper()) {
        m_weather->add(ClearWeather{});
        m_weatherKey = weatherKey;
    }
    m_fbos.clear();
    m_plates.clear();
    m_hasPlates = false;
    m_georefIds.clear();
}

void PlatesScreen::selectFromRoute(const QString& id)
{
    // Shown in the field, not searched.
    m_search->setText(id);
    beginAirport(id);
    m_airports.add(SelectAirport{id});
    m_weather->add(LoadMetar{{id}});
    m_weather->add(LoadTaf{{id}});
    if (m_notams) {
        m_notams->add(LoadNotams{id});
    }
    loadPlates(id, std::nullopt, m_selection);
    loadFbos(id, m_selection);
}

void PlatesScreen::selectFromResults(const QString& id, const std::optional<QString>& icaoId)
{
    const QString key = icaoId && !icaoId->isEmpty() ? *icaoId : id;
    beginAirport(key);
    m_airports.add(SelectAirport{id});
    m_search->clearFocus();
    m_weather->add(LoadMetar{{key}});
    m_weather->add(LoadTaf{{key}});
    if (m_notams) {
        m_notams->add(LoadNotams{key});
    }
    loadPlates(id, icaoId, m_selection);
    loadFbos(id, m_selection);
}

void PlatesScreen::onSearchEdited(const QString& text)
{
    m_airports.add(SearchAirports{text});
}

void PlatesScreen::onSearchSubmitted()
{
    const AirportState& state = m_airports.state();
    if (state.searchResults.isEmpty()) {
        return;
    }
    const Airport& first = state.searchResults.first();
    selectFromResults(first.id, first.icaoId);
}

void PlatesScreen::clearSearch()
{
    m_search->clear();
    m_airports.add(ClearSearch{});
    clearSelection();
}

void PlatesScreen::clearSelection()
{
    m_airports.add(ClearSelectedAirport{});
    if (m_notams) {
        m_notams->add(ClearNotams{});
    }
    ++m_selection;
    m_plates.clear();
    m_hasPlates = false;
    m_platesLoading = false;
    m_georefIds.clear();
    refreshPlatesTab();
}

void PlatesScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_airports.state().selectedAirport) {
        clearSelection();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- Loads ---------------------------------------------------------------------------------------

QCoro::Task<> PlatesScreen::loadPlates(QString airportId, std::optional<QString> icaoId, quint64 selection)
{
    QPointer<PlatesScreen> self(this);
    std::shared_ptr<PlatesLocalDataSource> source = m_services.plates;
    m_platesLoading = true;
    refreshPlatesTab();
    AppLogger::debug(kPlatesScreenLog, QStringLiteral("Loading plates for airport: ") + airportId + QStringLiteral(" (icao: ") +
                                           icaoId.value_or(QString()) + QStringLiteral(")"));
    std::vector<Plate> plates;
    QSet<QString> georeferenced;
    bool found = false;
    bool failed = false;
    try {
        if (!source) {
            throw std::runtime_error("no plates index");
        }
        std::optional<QString> match;
        for (const QString& candidate : plateAirportIdCandidates(airportId, icaoId)) {
            AppLogger::debug(kPlatesScreenLog, QStringLiteral("Trying plate lookup id: ") + candidate);
            auto asking = source->hasPlatesForAirport(candidate);
            const bool has = co_await std::move(asking);
            AppLogger::debug(kPlatesScreenLog, QStringLiteral("hasPlates=%1 for %2").arg(has ? QStringLiteral("true") : QStringLiteral("false"), candidate));
            if (has) {
                match = candidate;
                break;
            }
        }
        if (match) {
            auto listing = source->getPlatesForAirport(*match);
            plates = co_await std::move(listing);
            AppLogger::debug(kPlatesScreenLog, QStringLiteral("Found %1 plates for %2").arg(plates.size()).arg(*match));
            static const QRegularExpression extension(QStringLiteral("\\.[^.]+$"));
            for (const Plate& plate : plates) {
                QString stem = plate.pdfName;
                stem.remove(extension);
                auto lookup = source->getGeorefForPlate(stem);
                if (co_await std::move(lookup)) {
                    georeferenced.insert(plate.id);
                }
            }
            AppLogger::debug(kPlatesScreenLog, QStringLiteral("Found %1 georeferenced plates").arg(georeferenced.size()));
            found = true;
        }
    } catch (...) {
        AppLogger::debug(kPlatesScreenLog, QStringLiteral("Error loading plates: ") + errorMessage(std::current_exception()));
        failed = true;
    }
    // Gone, or another airport was chosen meanwhile: these plates are not the ones to show.
    if (!self || selection != m_selection) {
        co_return;
    }
    if (failed || !found) {
        plates.clear();
        georeferenced.clear();
    }
    m_plates = std::move(plates);
    m_hasPlates = found && !failed;
    m_platesLoading = false;
    m_georefIds = std::move(georeferenced);
    refreshPlatesTab();
    refreshInfoTab();
}

QCoro::Task<> PlatesScreen::loadFbos(QString airportId, quint64 selection)
{
    QPointer<PlatesScreen> self(this);
    FboRepository* fbo = m_services.fbo;
    if (!fbo) {
        co_return;
    }
    m_fbosLoading = true;
    refreshServicesTab();
    std::vector<Fbo> fbos;
    try {
        auto refreshing = fbo->refreshCorrectionsForAirport(airportId);
        co_await std::move(refreshing);
        auto reading = fbo->getFbosForAirport(airportId);
        fbos = co_await std::move(reading);
    } catch (...) {
        AppLogger::debug(kPlatesScreenLog, QStringLiteral("Error loading FBOs: ") + errorMessage(std::current_exception()));
        fbos.clear();
    }
    if (!self || selection != m_selection) {
        co_return;
    }
    m_fbos = std::move(fbos);
    m_fbosLoading = false;
    refreshServicesTab();
    refreshInfoTab();
}

QCoro::Task<> PlatesScreen::loadPriceIndexes()
{
    QPointer<PlatesScreen> self(this);
    FboRepository* fbo = m_services.fbo;
    if (!fbo) {
        co_return;
    }
    try {
        auto avgas = fbo->getCheapestPricesByAirport(QStringLiteral("100LL"));
        QHash<QString, double> low = co_await std::move(avgas);
        if (!self) {
            co_return;
        }
        auto jet = fbo->getCheapestPricesByAirport(QStringLiteral("JET-A"));
        QHash<QString, double> jetA = co_await std::move(jet);
        if (!self) {
            co_return;
        }
        m_price100ll = std::move(low);
        m_priceJetA = std::move(jetA);
        m_pricesLoaded = true;
        m_resultsMade = false;
        refreshResults();
    } catch (...) {
        // The result tiles go without prices.
    }
}

void PlatesScreen::evaluateWeatherRequests()
{
    const AirportState& airportState = m_airports.state();
    if (!airportState.selectedAirport) {
        return;
    }
    const Airport& airport = *airportState.selectedAirport;
    const QString id = displayId(airport).toUpper();
    const WeatherState& weather = m_weather->state();
    const bool ownMetar = weather.metars.contains(id);
    const bool ownTaf = weather.tafs.contains(id);
    if (!(ownMetar && ownTaf) && weather.status != WeatherStatus::loading) {
        const AirportWeatherTab::Shown shown = AirportWeatherTab::choose(displayId(airport), airport, weather);
        const bool nearestMetar = !ownMetar && shown.metar;
        const bool nearestTaf = !ownTaf && shown.taf;
        if (!(nearestMetar && nearestTaf)) {
            loadNearbyWeather(airport.location, id);
        }
    }
    // Winds aloft: asked once per airport whenever no held forecast lies within 100 NM of it
    // (not only when none is held at all, which left a second airport without winds).
    if (m_windsGuard != id) {
        const bool heldNearby = AirportWeatherTab::findNearest<WindsAloftForecast>(
                                    weather.windsAloft, QString(), airport.location, [](const WindsAloftForecast& f) { return f.location; },
                                    kWindsRadiusNm)
                                    .has_value();
        if (!heldNearby) {
            m_windsGuard = id;
            m_weather->add(LoadWindsAloft{airport.location.latitude, airport.location.longitude, kWindsRadiusNm, 6});
        }
    }
}

QCoro::Task<> PlatesScreen::loadNearbyWeather(LatLng origin, QString id)
{
    if (m_nearbyWeatherGuard == id) {
        co_return;
    }
    // Set before any wait, so the rebuilds that follow do not ask again.
    m_nearbyWeatherGuard = id;
    QPointer<PlatesScreen> self(this);
    std::shared_ptr<AirportLocalDataSource> airports = m_services.airports;
    if (!airports) {
        co_return;
    }
    try {
        auto query = airports->getAirportsNearby(origin, kNearbyWeatherRadiusNm);
        const QList<AirportModel> found = co_await std::move(query);
        if (!self) {
            co_return;
        }
        QStringList ids;
        for (const AirportModel& airport : found) {
            if (!airport.icaoId || airport.icaoId->isEmpty() || airport.icaoId->toUpper() == id) {
                continue;
            }
            ids << *airport.icaoId;
            if (ids.size() == kNearbyWeatherMax) {
                break;
            }
        }
        AppLogger::debug(kPlatesScreenLog, QStringLiteral("Found %1 airports within 50nm, %2 with ICAO IDs: %3")
                                               .arg(found.size())
                                               .arg(ids.size())
                                               .arg(ids.join(QStringLiteral(", "))));
        // Another airport is shown now: its own request follows.
        if (!ids.isEmpty() && m_airports.state().selectedAirport && displayId(*m_airports.state().selectedAirport).toUpper() == id) {
            m_weather->add(LoadMetar{ids});
            m_weather->add(LoadTaf{ids});
        }
    } catch (...) {
        AppLogger::debug(kPlatesScreenLog, QStringLiteral("Error loading nearby weather: ") + errorMessage(std::current_exception()));
    }
}

void PlatesScreen::refreshWeather()
{
    const AirportState& state = m_airports.state();
    if (!state.selectedAirport) {
        return;
    }
    const QString id = displayId(*state.selectedAirport);
    m_weather->add(LoadMetar{{id}});
    m_weather->add(LoadTaf{{id}});
    m_windsGuard.reset();
    m_weather->add(LoadWindsAloft{state.selectedAirport->location.latitude, state.selectedAirport->location.longitude, kWindsRadiusNm, 6});
    m_windsGuard = id.toUpper();
}

// ---- Actions -------------------------------------------------------------------------------------

void PlatesScreen::openPlate(const Plate& plate)
{
    openPlateTask(plate);
}

QCoro::Task<> PlatesScreen::openPlateTask(Plate plate)
{
    if (!plate.pdfPath || plate.pdfPath->isEmpty()) {
        showMessage(QStringLiteral("PDF file not available"), true);
        co_return;
    }
    QPointer<PlatesScreen> self(this);
    std::optional<PlateGeoref> georef;
    QString stem = plate.pdfName;
    stem.remove(QRegularExpression(QStringLiteral("\\.[^.]+$")));
    try {
        AppLogger::debug(kPlatesScreenLog, QStringLiteral("Looking up georef for ") + stem);
        if (m_services.plates) {
            auto lookup = m_services.plates->getGeorefForPlate(stem);
            georef = co_await std::move(lookup);
            if (georef) {
                AppLogger::debug(kPlatesScreenLog, QStringLiteral("Found georef data for ") + plate.pdfName);
            }
        }
    } catch (...) {
        AppLogger::debug(kPlatesScreenLog, QStringLiteral("Error loading georef: ") + errorMessage(std::current_exception()));
        georef.reset();
    }
    if (!self) {
        co_return;
    }
    openPlateViewer(this, plate, georef);
}

void PlatesScreen::reportPrice(const Fbo& fbo, std::optional<FuelPrice> price)
{
    reportPriceTask(fbo, std::move(price));
}

QCoro::Task<> PlatesScreen::reportPriceTask(Fbo fbo, std::optional<FuelPrice> price)
{
    FboRepository* repository = m_services.fbo;
    if (!repository) {
        co_return;
    }
    QPointer<PlatesScreen> self(this);
    const bool signedIn = m_services.isSignedIn ? m_services.isSignedIn() : false;
    auto sheet = FuelPriceCorrectionSheet::show(this, *repository, fbo.airportId, std::move(price), fbo.name, signedIn);
    const std::optional<bool> stored = co_await std::move(sheet);
    if (!self || !stored || !*stored) {
        co_return;
    }
    const bool online = m_services.isOnline ? m_services.isOnline() : true;
    showMessage(online ? QStringLiteral("Thanks — price submitted") : QStringLiteral("Saved — will submit when you're back online"), false);
    loadFbos(fbo.airportId, m_selection);
}

void PlatesScreen::showMessage(const QString& text, bool error)
{
    AppLogger::debug(kPlatesScreenLog, QStringLiteral("Message: ") + text);
    if (MessageArea* messages = MessageArea::of(this)) {
        messages->showMessage(text, error ? MessageArea::Kind::error : MessageArea::Kind::info, 4000);
    }
}

// ---- Views ---------------------------------------------------------------------------------------

void PlatesScreen::onAirportState()
{
    refreshSearchTrailing();
    const AirportState& state = m_airports.state();
    bool selectionChanged = false;
    replaceWhenDifferent(m_shownAirport, state.selectedAirport, selectionChanged);
    replaceWhenDifferent(m_shownRunways, state.runways, selectionChanged);
    replaceWhenDifferent(m_shownFrequencies, state.frequencies, selectionChanged);
    if (selectionChanged) {
        refreshSelectedBar();
        refreshDetails();
        evaluateWeatherRequests();
    }
    if (!m_resultsMade || !(m_shownResults == state.searchResults)) {
        refreshResults();
    }
    if (m_shownCount != state.airportCount) {
        refreshEmptyState();
    }
    applyLayout();
}

void PlatesScreen::onWeatherState()
{
    refreshAirportHeader();
    refreshWeatherTab();
    evaluateWeatherRequests();
}

void PlatesScreen::onNotamState()
{
    refreshNotamsTab();
}

void PlatesScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyLayout();
}

void PlatesScreen::applyLayout()
{
    const bool desktop = Responsive::isDesktop(this);
    if (desktop != m_twoPane || !m_layoutMade) {
        m_twoPane = desktop;
        m_layoutMade = true;
        QWidget* host = desktop ? m_wideDetailsHost : m_compactDetailsHost;
        if (m_details->parentWidget() != host) {
            host->layout()->addWidget(m_details);
        }
        if (desktop) {
            m_leftPane->setFixedWidth(kSearchColumnWidth);
        } else {
            m_leftPane->setMinimumWidth(0);
            m_leftPane->setMaximumWidth(QWIDGETSIZE_MAX);
        }
        m_divider->setVisible(desktop);
        m_rightPane->setVisible(desktop);
    }
    const AirportState& state = m_airports.state();
    QWidget* listOrEmpty = state.hasSearchResults() ? static_cast<QWidget*>(m_resultsScroll) : m_emptyScroll;
    if (m_twoPane) {
        m_leftBody->setCurrentWidget(listOrEmpty);
        m_rightBody->setCurrentWidget(state.selectedAirport ? m_wideDetailsHost : m_noSelection);
    } else {
        m_leftBody->setCurrentWidget(state.selectedAirport ? m_compactDetailsHost : listOrEmpty);
    }
}

void PlatesScreen::refreshSearchTrailing()
{
    if (m_airports.state().isSearching()) {
        m_searchTrailing->setCurrentIndex(1);
    } else {
        m_searchTrailing->setCurrentIndex(m_search->text().isEmpty() ? 0 : 2);
    }
}

void PlatesScreen::refreshSelectedBar()
{
    QLayout* layout = m_selectedBarHost->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::optional<Airport>& airport = m_airports.state().selectedAirport;
    m_selectedBarHost->setVisible(airport.has_value());
    if (!airport) {
        return;
    }
    const QString id = displayId(*airport);
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("plates_selected_bar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    QToolButton* back = platesIconButton(QStringLiteral("plates_back"), QStringLiteral("arrow_back"), QStringLiteral("Back to search"),
                                         QStringLiteral("#E2E8F0"));
    connect(back, &QToolButton::clicked, this, &PlatesScreen::clearSelection);
    row->addWidget(back);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    auto* ident = new QLabel(id);
    ident->setObjectName(QStringLiteral("plates_selected_id"));
    ident->setStyleSheet(QStringLiteral("color: #F8FAFC; font-family: monospace; font-size: 20px; font-weight: 700;"));
    top->addWidget(ident);
    if (airport->hasControlTower) {
        auto* badge = new QLabel(QStringLiteral("TWR"));
        badge->setObjectName(QStringLiteral("plates_selected_twr"));
        badge->setStyleSheet(QStringLiteral("color: #60A5FA; background: rgba(59,130,246,0.2); border-radius: 4px; font-size: 10px; "
                                            "font-weight: 700; padding: 1px 5px;"));
        top->addWidget(badge);
    }
    top->addStretch(1);
    texts->addLayout(top);
    auto* name = new ElidedLabel(airport->name);
    name->setObjectName(QStringLiteral("plates_selected_name"));
    name->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 12px;"));
    texts->addWidget(name);
    row->addLayout(texts, 1);
    QToolButton* route = platesIconButton(QStringLiteral("plates_add_to_route"), QStringLiteral("alt_route"), QStringLiteral("Add to route on the map"),
                                          QStringLiteral("#60A5FA"));
    const QString location = addToRouteLocation(*airport, id);
    connect(route, &QToolButton::clicked, this, [this, location] {
        if (AppRouter* router = AppRouter::of(this)) {
            router->go(location);
        }
    });
    row->addWidget(route);
    layout->addWidget(bar);
}

void PlatesScreen::refreshResults()
{
    const AirportState& state = m_airports.state();
    m_shownResults = state.searchResults;
    m_resultsMade = true;
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("plates_results_list"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(12, 0, 12, 12);
    column->setSpacing(8);
    for (const Airport& airport : state.searchResults) {
        const QString id = airport.id;
        const std::optional<QString> icao = airport.icaoId;
        column->addWidget(new AirportSearchResultTile(airport, [this, id, icao] { selectFromResults(id, icao); }, cheapestPrice(airport, false),
                                                      cheapestPrice(airport, true)));
    }
    column->addStretch(1);
    list->setAutoFillBackground(false);
    m_resultsScroll->setWidget(list);
}

void PlatesScreen::refreshEmptyState()
{
    const int count = m_airports.state().airportCount;
    m_shownCount = count;
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("plates_empty_state"));
    empty->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(empty);
    column->setContentsMargins(24, 32, 24, 24);
    column->setSpacing(10);
    column->addStretch(1);
    column->addWidget(platesGlyph(count == 0 ? QStringLiteral("cloud_download") : QStringLiteral("local_airport"), 48,
                                  QStringLiteral("#334155")),
                      0, Qt::AlignHCenter);
    auto* title = new QLabel(count == 0 ? QStringLiteral("No Airport Data Loaded") : QStringLiteral("Search for an Airport"));
    title->setObjectName(QStringLiteral("plates_empty_title"));
    title->setStyleSheet(QStringLiteral("color: #F1F5F9; font-size: 18px; font-weight: 600;"));
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto* text = new QLabel(count == 0 ? QStringLiteral("Download the NASR database from Settings\nto search airports")
                                       : QStringLiteral("Enter an airport identifier (e.g., KSEA, KLAX)\nto view info, weather, frequencies, and plates"));
    text->setObjectName(QStringLiteral("plates_empty_text"));
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 13px;"));
    column->addWidget(text, 0, Qt::AlignHCenter);
    if (count == 0) {
        // The way there, rather than only its name.
        auto* download = new QPushButton(QStringLiteral("Open Data Management"));
        download->setObjectName(QStringLiteral("plates_empty_download"));
        download->setProperty("qmPrimary", true);
        download->setCursor(Qt::PointingHandCursor);
        connect(download, &QPushButton::clicked, this, [this] {
            if (AppRouter* router = AppRouter::of(this)) {
                router->push(QStringLiteral("/settings/data"));
            }
        });
        column->addSpacing(4);
        column->addWidget(download, 0, Qt::AlignHCenter);
    }
    if (count > 0) {
        auto* chips = new QHBoxLayout;
        chips->setSpacing(8);
        chips->addStretch(1);
        for (const QString id : {QStringLiteral("KSEA"), QStringLiteral("KLAX"), QStringLiteral("KJFK"), QStringLiteral("KORD")}) {
            auto* chip = new QPushButton(id);
            chip->setObjectName(QStringLiteral("plates_quick_") + id);
            chip->setCursor(Qt::PointingHandCursor);
            chip->setStyleSheet(QStringLiteral("QPushButton { color: #60A5FA; background: #1E293B; border: 1px solid #334155; border-radius: 8px; "
                                               "font-family: monospace; font-size: 13px; padding: 6px 12px; }"
                                               "QPushButton:hover { background: #334155; }"));
            connect(chip, &QPushButton::clicked, this, [this, id] {
                m_search->setText(id);
                m_airports.add(SearchAirports{id});
            });
            chips->addWidget(chip);
        }
        chips->addStretch(1);
        column->addLayout(chips);
    }
    auto* footer = new QLabel(count == 0 ? QStringLiteral("Data source: FAA NASR database")
                                         : QLocale(QLocale::English, QLocale::UnitedStates).toString(count) + QStringLiteral(" airports available"));
    footer->setObjectName(QStringLiteral("plates_empty_footer"));
    footer->setStyleSheet(QStringLiteral("color: #64748B; font-size: 11px;"));
    column->addSpacing(8);
    column->addWidget(footer, 0, Qt::AlignHCenter);
    column->addStretch(2);
    m_emptyScroll->setWidget(empty);
}

void PlatesScreen::refreshDetails()
{
    refreshAirportHeader();
    refreshInfoTab();
    refreshWeatherTab();
    refreshNotamsTab();
    refreshCommsTab();
    refreshPlatesTab();
    refreshServicesTab();
}

void PlatesScreen::refreshAirportHeader()
{
    while (QLayoutItem* item = m_headerSlot->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::optional<Airport>& airport = m_airports.state().selectedAirport;
    if (!airport) {
        return;
    }
    m_headerSlot->addWidget(new AirportHeader(*airport, displayId(*airport), m_weather->state(), WeatherDisplayUnits::from(this), [this] {
        if (const auto& selected = m_airports.state().selectedAirport) {
            m_weather->add(LoadMetar{{displayId(*selected)}});
        }
    }));
}

void PlatesScreen::refreshInfoTab()
{
    const AirportState& state = m_airports.state();
    if (!state.selectedAirport) {
        return;
    }
    setPage(infoTab, new AirportInfoTab(*state.selectedAirport, state, m_weather->state(), WeatherDisplayUnits::from(this)));
}

void PlatesScreen::refreshWeatherTab()
{
    const AirportState& state = m_airports.state();
    if (!state.selectedAirport) {
        return;
    }
    setPage(weatherTab, new AirportWeatherTab(displayId(*state.selectedAirport), state.selectedAirport, m_weather->state(),
                                              WeatherDisplayUnits::from(this), m_clock, [this] { refreshWeather(); }));
}

void PlatesScreen::refreshNotamsTab()
{
    if (!m_notams) {
        return;
    }
    setPage(notamsTab, new AirportNotamsTab(m_notams->state(), [this] {
        if (m_services.makeWeatherService) {
            NotamSearchSheet::open(this, m_services.makeWeatherService, m_clock);
        }
    }));
}

void PlatesScreen::refreshCommsTab()
{
    const AirportState& state = m_airports.state();
    if (!state.selectedAirport) {
        return;
    }
    setPage(commsTab, new AirportCommsTab(*state.selectedAirport, state.frequencies));
}

void PlatesScreen::refreshPlatesTab()
{
    setPage(platesTab, new AirportPlatesTab(m_plates, m_platesLoading, m_hasPlates, m_georefIds, [this](const Plate& plate) { openPlate(plate); }));
}

void PlatesScreen::refreshServicesTab()
{
    const AirportState& state = m_airports.state();
    if (!state.selectedAirport) {
        return;
    }
    setPage(servicesTab, new AirportServicesTab(*state.selectedAirport, m_fbos, m_fbosLoading, m_services.launcher, m_clock.now(),
                                                [this](const Fbo& fbo, std::optional<FuelPrice> price) { reportPrice(fbo, std::move(price)); }));
}

} // namespace qm
