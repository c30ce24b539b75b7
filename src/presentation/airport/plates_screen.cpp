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
#include "presentation/airport/airport_details_pane.h"
#include "presentation/airport/airport_fuel_price_index.h"
#include "presentation/airport/airport_header.h"
#include "presentation/airport/airport_info_tab.h"
#include "presentation/airport/airport_notams_tab.h"
#include "presentation/airport/airport_plates_lookup.h"
#include "presentation/airport/airport_plates_tab.h"
#include "presentation/airport/airport_search_empty_state.h"
#include "presentation/airport/airport_search_header.h"
#include "presentation/airport/airport_search_result_tile.h"
#include "presentation/airport/airport_selected_bar.h"
#include "presentation/airport/airport_services_tab.h"
#include "presentation/airport/airport_weather_requests.h"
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
#include "presentation/plates/plate_prerenderer.h"
#include "presentation/plates/plate_viewer_route.h"
#include "presentation/weather/weather_bloc.h"
#include "presentation/weather/weather_display_units.h"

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

#include <exception>

namespace qm {
namespace {

const QString kPlatesScreenLog = QStringLiteral("PlatesScreen");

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
    m_weatherRequests = std::make_unique<AirportWeatherRequests>(m_airports, *m_weather, m_services.airports);
    connect(m_weather.get(), &BlocBase::stateChanged, this, &PlatesScreen::onWeatherState);
    m_airportsAlive = &m_airports;
    connect(&m_airports, &BlocBase::stateChanged, this, &PlatesScreen::onAirportState);

    if (m_services.backgroundRenders) {
        m_prerender = new PlatePrerenderer(m_services.backgroundRenders, this);
    }
    buildSkeleton();
    m_prices = new AirportFuelPriceIndex(m_services.fbo, this);
    connect(m_prices, &AirportFuelPriceIndex::loaded, this, [this] {
        m_resultsMade = false;
        refreshResults();
    });
    m_prices->load();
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

QString PlatesScreen::displayId(const Airport& airport)
{
    return airport.icaoId && !airport.icaoId->isEmpty() ? *airport.icaoId : airport.id;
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

    m_header = new AirportSearchHeader;
    connect(m_header, &AirportSearchHeader::edited, this, &PlatesScreen::onSearchEdited);
    connect(m_header, &AirportSearchHeader::submitted, this, &PlatesScreen::onSearchSubmitted);
    connect(m_header, &AirportSearchHeader::clearRequested, this, &PlatesScreen::clearSearch);
    connect(m_header, &AirportSearchHeader::backRequested, this, &PlatesScreen::clearSelection);
    left->addWidget(m_header);

    m_leftBody = new QStackedWidget;
    m_resultsScroll = AirportDetailsPane::scrollArea(QStringLiteral("plates_results"));
    m_emptyScroll = AirportDetailsPane::scrollArea(QStringLiteral("plates_empty_scroll"));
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
    m_details = new AirportDetailsPane;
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
    m_header->field()->setText(id);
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
    m_header->field()->clearFocus();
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
    m_header->field()->clear();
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
    m_platesLoading = true;
    refreshPlatesTab();
    auto finding = AirportPlatesLookup::find(m_services.plates, std::move(airportId), std::move(icaoId));
    AirportPlatesLookup::Result found = co_await std::move(finding);
    // Gone, or another airport was chosen meanwhile: these plates are not the ones to show.
    if (!self || selection != m_selection) {
        co_return;
    }
    m_plates = std::move(found.plates);
    m_hasPlates = found.found;
    m_platesLoading = false;
    m_georefIds = std::move(found.georeferenced);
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
    auto lookup = AirportPlatesLookup::georefFor(m_services.plates, plate);
    const std::optional<PlateGeoref> georef = co_await std::move(lookup);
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
        m_weatherRequests->evaluate();
    }
    if (!m_resultsMade || !(m_shownResults == state.searchResults)) {
        refreshResults();
    }
    applyLayout();
}

void PlatesScreen::onWeatherState()
{
    refreshAirportHeader();
    refreshWeatherTab();
    m_weatherRequests->evaluate();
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
    if (m_shownCount != state.airportCount || m_emptyBesideAirport != (m_twoPane && state.selectedAirport)) {
        refreshEmptyState();
    }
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
    m_header->showSearching(m_airports.state().isSearching());
}

void PlatesScreen::refreshSelectedBar()
{
    const std::optional<Airport>& airport = m_airports.state().selectedAirport;
    m_header->showAirport(airport, airport ? displayId(*airport) : QString());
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
        column->addWidget(new AirportSearchResultTile(airport, [this, id, icao] { selectFromResults(id, icao); }, m_prices->cheapest(airport, false),
                                                      m_prices->cheapest(airport, true)));
    }
    column->addStretch(1);
    list->setAutoFillBackground(false);
    m_resultsScroll->setWidget(list);
}

void PlatesScreen::refreshEmptyState()
{
    m_shownCount = m_airports.state().airportCount;
    m_emptyBesideAirport = m_twoPane && m_airports.state().selectedAirport;
    m_emptyScroll->setWidget(new AirportSearchEmptyState(
        m_shownCount,
        [this](const QString& id) {
            m_header->field()->setText(id);
            m_airports.add(SearchAirports{id});
        },
        m_emptyBesideAirport));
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
    const std::optional<Airport>& airport = m_airports.state().selectedAirport;
    if (!airport) {
        m_details->setHeader(nullptr);
        return;
    }
    m_details->setHeader(new AirportHeader(*airport, displayId(*airport), m_weather->state(), WeatherDisplayUnits::from(this), [this] {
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
    m_details->setPage(AirportDetailsPane::info, new AirportInfoTab(*state.selectedAirport, state, m_weather->state(), WeatherDisplayUnits::from(this)));
}

void PlatesScreen::refreshWeatherTab()
{
    const AirportState& state = m_airports.state();
    if (!state.selectedAirport) {
        return;
    }
    m_details->setPage(AirportDetailsPane::weather, new AirportWeatherTab(displayId(*state.selectedAirport), state.selectedAirport, m_weather->state(),
                                              WeatherDisplayUnits::from(this), m_clock, [this] { m_weatherRequests->refresh(); }));
}

void PlatesScreen::refreshNotamsTab()
{
    if (!m_notams) {
        return;
    }
    m_details->setPage(AirportDetailsPane::notams, new AirportNotamsTab(m_notams->state(), [this] {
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
    m_details->setPage(AirportDetailsPane::comms, new AirportCommsTab(*state.selectedAirport, state.frequencies));
}

void PlatesScreen::refreshPlatesTab()
{
    m_details->setPage(AirportDetailsPane::plates, new AirportPlatesTab(m_plates, m_platesLoading, m_hasPlates, m_georefIds,
                                                                      [this](const Plate& plate) { openPlate(plate); }, m_prerender));
}

void PlatesScreen::refreshServicesTab()
{
    const AirportState& state = m_airports.state();
    if (!state.selectedAirport) {
        return;
    }
    m_details->setPage(AirportDetailsPane::services, new AirportServicesTab(*state.selectedAirport, m_fbos, m_fbosLoading, m_services.launcher, m_clock.now(),
                                                [this](const Fbo& fbo, std::optional<FuelPrice> price) { reportPrice(fbo, std::move(price)); }));
}

} // namespace qm
