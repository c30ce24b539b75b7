#include "presentation/map/map_weather.h"

#include "core/utils/clock.h"
#include "domain/weather/weather_repository.h"
#include "presentation/weather/metar_overlay_marker.h"
#include "presentation/weather/weather_bloc.h"

namespace qm {

namespace {

MapHolderStatus mapWeatherHolderStatus(WeatherStatus status)
{
    switch (status) {
    case WeatherStatus::initial: return MapHolderStatus::initial;
    case WeatherStatus::loading: return MapHolderStatus::loading;
    case WeatherStatus::loaded: return MapHolderStatus::loaded;
    case WeatherStatus::error: return MapHolderStatus::error;
    }
    return MapHolderStatus::initial;
}

} // namespace

MapWeather::MapWeather(std::unique_ptr<WeatherRepository> repository, Clock& clock, QObject* parent) : QObject(parent)
{
    WeatherBloc::Options options;
    options.enableAutoRefresh = false;
    m_bloc = std::make_unique<WeatherBloc>(std::move(repository), std::move(options), clock);
    QObject::connect(m_bloc.get(), &BlocBase::stateChanged, this, &MapWeather::changed);
}

MapWeather::~MapWeather()
{
    QObject::disconnect(m_bloc.get(), nullptr, this, nullptr);
    m_bloc->close();
}

void MapWeather::connect(MapLayerConnections& connections)
{
    WeatherBloc* bloc = m_bloc.get();
    connections.loadNearbyWeather = [bloc](double lat, double lng, double radiusNm) {
        bloc->add(LoadNearbyWeather{lat, lng, radiusNm});
    };
    connections.loadMetar = [bloc](QStringList stations) { bloc->add(LoadMetar{std::move(stations)}); };
    connections.loadWindsAloft = [bloc](double lat, double lng, double radiusNm, int hours) {
        bloc->add(LoadWindsAloft{lat, lng, radiusNm, hours});
    };
    connections.loadPireps = [bloc](double west, double south, double east, double north) {
        bloc->add(LoadPireps{west, south, east, north});
    };
    connections.loadSigmets = [bloc] { bloc->add(LoadSigmets{}); };
}

void MapWeather::writeHolderStates(MapHolderStates& holders) const
{
    const WeatherState& state = m_bloc->state();
    holders.metarStatus = mapWeatherHolderStatus(state.status);
    holders.metarsEmpty = state.metars.empty();
    holders.metarsUpdated = state.lastUpdated;
    holders.sigmetStatus = mapWeatherHolderStatus(state.sigmetsStatus);
    holders.sigmetsEmpty = state.sigmets.empty();
    holders.sigmetsUpdated = state.sigmetsUpdated;
    holders.pirepStatus = mapWeatherHolderStatus(state.pirepsStatus);
    holders.pirepsEmpty = state.pireps.empty();
    holders.pirepsUpdated = state.pirepsUpdated;
}

void MapWeather::writeInputs(MapLayerInputs& inputs, std::optional<MetarOverlayType> metarType, TemperatureUnits units,
                             const std::function<void(const Metar&)>& onMetarTap, const std::optional<QSet<QString>>& significantStations)
{
    const WeatherState& state = m_bloc->state();
    if (!m_sigmets || *m_sigmets != state.sigmets) {
        m_sigmets = std::make_shared<const std::vector<Sigmet>>(state.sigmets);
    }
    if (!m_pireps || *m_pireps != state.pireps) {
        m_pireps = std::make_shared<const std::vector<Pirep>>(state.pireps);
    }
    inputs.sigmets = m_sigmets;
    inputs.pireps = m_pireps;

    if (!metarType) {
        // No overlay chosen: nothing drawn, and nothing kept to compare with next time.
        m_metarLayer.reset();
        m_metarsDrawn.clear();
        m_metarTypeDrawn.reset();
        inputs.features.metars.reset();
        inputs.metarsNeedZoom = false;
        return;
    }
    inputs.metarsNeedZoom = *metarType != MetarOverlayType::flightCategories && !significantStations;
    std::vector<Metar> metars;
    metars.reserve(state.metars.size());
    const bool sampled = significantStations && !significantStations->isEmpty();
    for (const auto& [station, metar] : state.metars) {
        if (!sampled || significantStations->contains(metar.stationId.toUpper())) {
            metars.push_back(metar);
        }
    }
    if (sampled && metars.empty()) {
        // The holder merges across requests: a set that matches nothing loaded yet shows them all.
        for (const auto& [station, metar] : state.metars) {
            metars.push_back(metar);
        }
    }
    if (!m_metarLayer || metars != m_metarsDrawn || metarType != m_metarTypeDrawn || units != m_unitsDrawn) {
        m_metarLayer = MetarOverlayMarker::mapLayer(metars, *metarType, units, onMetarTap);
        m_metarsDrawn = std::move(metars);
        m_metarTypeDrawn = metarType;
        m_unitsDrawn = units;
    }
    inputs.features.metars = m_metarLayer;
}

} // namespace qm
