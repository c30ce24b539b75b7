#include "presentation/map/map_layer_feeds.h"

#include "data/auth/authenticated_http_client.h"
#include "data/aviation/airport_local_data_source.h"
#include "data/fbo/fbo_repository.h"
#include "data/terrain/terrain_service.h"
#include "data/terrain/terrain_tile_provider.h"
#include "data/weather/tfr_disk_cache.h"
#include "data/weather/weather_repository_impl.h"
#include "data/weather/weather_service.h"
#include "platform/map/marker_layer.h"
#include "presentation/common/app_router.h"
#include "presentation/common/route_location.h"
#include "presentation/fbo/fuel_price_marker.h"
#include "presentation/map/map_layer_controller.h"
#include "presentation/map/map_screen.h"
#include "presentation/map/map_tap_handler.h"
#include "presentation/map/map_weather.h"
#include "presentation/tfr/tfr_bloc.h"

namespace qm {
namespace {

// The cheapest price per airport with the corrections accepted since the last pull; a plain
// function, so nothing it reads lives in a lambda that may go while it waits.
QCoro::Task<QHash<QString, double>> mapCheapestFuelPrices(FboRepository* fbo, QString fuelType)
{
    if (!fbo) {
        co_return QHash<QString, double>{};
    }
    const std::weak_ptr<bool> alive = fbo->lifetime();
    auto pulling = fbo->refreshCorrectionsSince();
    co_await std::move(pulling);
    // The repository may have gone while the corrections were pulled.
    if (!alive.lock()) {
        co_return QHash<QString, double>{};
    }
    auto pricing = fbo->getCheapestPricesByAirport(std::move(fuelType));
    co_return co_await std::move(pricing);
}

} // namespace

MapLayerFeeds::MapLayerFeeds(const MapScreenServices& services, MapLayerInputs& inputs, QWidget* screen)
    : QObject(screen), m_services(services), m_inputs(inputs), m_screen(screen)
{
    if (m_services.aviation) {
        m_airports = std::make_unique<AirportLocalDataSourceImpl>(*m_services.aviation);
    }
    if (m_services.tokens) {
        m_tfrs = std::make_unique<TfrBloc>(
            std::make_unique<WeatherService>(m_services.endpoints.weatherApiHost, *m_services.tokens, m_services.clock),
            std::make_unique<TfrDiskCache>(m_services.dataDirectory, m_services.clock), m_services.clock);
        connect(m_tfrs.get(), &BlocBase::stateChanged, this, &MapLayerFeeds::onTfrs);
    }
    if (m_services.tokens && m_services.aviation) {
        m_weather = new MapWeather(std::make_unique<WeatherRepositoryImpl>(m_services.endpoints.weatherApiHost, *m_services.tokens,
                                                                           *m_services.aviation, m_services.clock),
            m_services.clock, this);
        connect(m_weather, &MapWeather::changed, this, &MapLayerFeeds::onWeather);
    }
}

MapLayerFeeds::~MapLayerFeeds()
{
    close();
}

void MapLayerFeeds::close()
{
    // The TFR holder's last states must not reach a layer state that is going.
    if (m_tfrs) {
        disconnect(m_tfrs.get(), nullptr, this, nullptr);
        m_tfrs->close();
    }
    // Like the TFR holder's, the weather holder's last states must not reach the layers.
    if (m_weather) {
        disconnect(m_weather, nullptr, this, nullptr);
        delete m_weather;
        m_weather = nullptr;
    }
    m_layers = nullptr;
}

MapLayerConnections MapLayerFeeds::connections()
{
    MapLayerConnections connections;
    if (m_airports) {
        AirportLocalDataSourceImpl* airports = m_airports.get();
        connections.icaoStationsInBounds = [airports](LatLngBounds box) -> QCoro::Task<std::vector<MetarStationCandidate>> {
            auto query = airports->getIcaoAirportsInBounds(box);
            const QList<AirportModel> found = co_await std::move(query);
            std::vector<MetarStationCandidate> candidates;
            candidates.reserve(static_cast<std::size_t>(found.size()));
            for (const AirportModel& airport : found) {
                candidates.push_back({airport.icaoId.value_or(QString()), airport.location.latitude, airport.location.longitude});
            }
            co_return candidates;
        };
        connections.airportLocations = [airports](QSet<QString> ids) { return airports->getAirportLocations(std::move(ids)); };
    }
    if (m_tfrs) {
        TfrBloc* tfrs = m_tfrs.get();
        connections.loadTfrs = [tfrs] { tfrs->add(LoadTfrs{}); };
    }
    if (m_weather) {
        m_weather->connect(connections);
    }
    // Tests and pictures without an FBO directory have no fuel prices.
    connections.cheapestFuelPrices = [fbo = m_services.fbo](QString fuelType) { return mapCheapestFuelPrices(fbo, std::move(fuelType)); };
    return connections;
}

void MapLayerFeeds::attach(MapLayerController& layers, MapTapHandler& taps, std::function<UserPreferences()> preferences)
{
    m_layers = &layers;
    m_taps = &taps;
    m_preferences = std::move(preferences);
}

void MapLayerFeeds::onLayersChanged()
{
    ensureTerrain();
    refreshFuelPriceMarkers();
    refreshWeatherInputs();
}

void MapLayerFeeds::ensureTerrain()
{
    if (!m_inputs.switches.showTerrain || m_inputs.terrain || !m_services.terrain) {
        return;
    }
    QPointer<MapLayerFeeds> self(this);
    [](QPointer<MapLayerFeeds> self, TerrainService* terrain) -> QCoro::Task<void> {
        std::shared_ptr<TerrainDataProvider> data = co_await terrain->getProvider();
        if (!self || !data || self->m_inputs.terrain) {
            co_return;
        }
        self->m_inputs.terrain = std::make_shared<TerrainTileProvider>(std::move(data));
        Q_EMIT self->terrainReady();
    }(self, m_services.terrain);
}

void MapLayerFeeds::onTfrs()
{
    if (!m_layers) {
        return;
    }
    const TfrState& state = m_tfrs->state();
    if (!m_inputs.tfrs || *m_inputs.tfrs != state.tfrs) {
        m_inputs.tfrs = std::make_shared<const std::vector<Tfr>>(state.tfrs);
    }
    // The layer state's health rules read the holder's status (a failed refresh that keeps its
    // list stays healthy); its changed() rebuilds the layers and the error chip.
    MapHolderStates holders = m_layers->holders();
    switch (state.status) {
    case TfrStatus::initial: holders.tfrStatus = MapHolderStatus::initial; break;
    case TfrStatus::loading: holders.tfrStatus = MapHolderStatus::loading; break;
    case TfrStatus::loaded: holders.tfrStatus = MapHolderStatus::loaded; break;
    case TfrStatus::error: holders.tfrStatus = MapHolderStatus::error; break;
    }
    holders.tfrsEmpty = state.tfrs.empty();
    holders.tfrsUpdated = state.lastUpdated;
    m_layers->setHolderStates(holders);
    Q_EMIT holdersChanged();
}

void MapLayerFeeds::onWeather()
{
    if (!m_layers) {
        return;
    }
    MapHolderStates holders = m_layers->holders();
    m_weather->writeHolderStates(holders);
    m_layers->setHolderStates(holders);
    refreshWeatherInputs();
    Q_EMIT holdersChanged();
}

void MapLayerFeeds::refreshWeatherInputs()
{
    if (!m_weather || !m_layers) {
        return;
    }
    const UserPreferences prefs = m_preferences ? m_preferences() : UserPreferences::defaults(0);
    QPointer<MapTapHandler> taps(m_taps);
    m_weather->writeInputs(m_inputs, m_layers->settings().metarOverlayType, prefs.temperatureUnits, [taps](const Metar& metar) {
        if (taps) {
            taps->showMetarSheet(metar);
        }
    }, m_layers->significantStations());
}

void MapLayerFeeds::refreshFuelPriceMarkers()
{
    if (!m_layers) {
        return;
    }
    const std::vector<MapFuelPrice>& prices = m_layers->fuelPrices();
    if (m_inputs.features.fuelPrices && prices == m_shownFuelPrices) {
        return;
    }
    m_shownFuelPrices = prices;
    std::vector<MapMarker> markers;
    markers.reserve(prices.size());
    QPointer<QWidget> screen = m_screen;
    for (const MapFuelPrice& price : prices) {
        // A tapped price opens the airport's information (its FBOs and their prices).
        markers.push_back(FuelPriceMarker::marker(price.airportId, price.location, price.price, [screen, id = price.airportId] {
            if (AppRouter* router = screen ? AppRouter::of(screen) : nullptr) {
                router->go(RouteLocation::withQuery(QStringLiteral("/plates"), QStringLiteral("airport"), id));
            }
        }));
    }
    m_inputs.features.fuelPrices = std::make_shared<MarkerLayer>(QStringLiteral("fuel_prices"), std::move(markers));
}

} // namespace qm
