#include "presentation/weather/weather_bloc.h"

#include "core/log/app_logger.h"
#include "data/adsb/metar_parser.h"
#include "domain/weather/weather_repository.h"

namespace qm {
namespace {

const QString kWeatherBlocLog = QStringLiteral("WeatherBloc");

void weatherLog(const QString& text) { AppLogger::debug(kWeatherBlocLog, text); }

QString weatherListText(const QStringList& items) { return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']'); }

} // namespace

WeatherBloc::WeatherBloc(std::unique_ptr<WeatherRepository> repository, Options options, Clock& clock, QObject* parent)
    : Bloc(WeatherState{}, clock, parent), m_repository(std::move(repository)), m_options(std::move(options))
{
    on<LoadMetar>([this](LoadMetar e) { return onLoadMetar(std::move(e)); });
    on<LoadTaf>([this](LoadTaf e) { return onLoadTaf(std::move(e)); });
    on<LoadNearbyWeather>([this](LoadNearbyWeather e) { return onLoadNearby(e); });
    on<RefreshWeather>([this](RefreshWeather) { return onRefresh(); });
    on<LoadSigmets>([this](LoadSigmets) { return onLoadSigmets(); });
    on<LoadPireps>([this](LoadPireps e) { return onLoadPireps(e); });
    on<LoadWindsAloft>([this](LoadWindsAloft e) { return onLoadWindsAloft(e); });
    on<ClearWeather>([this](ClearWeather) { onClearWeather(); });
    on<ClearWindsAloft>([this](ClearWindsAloft) { onClearWindsAloft(); });
    on<LoadCachedWeather>([this](LoadCachedWeather) { return onLoadCached(); });
    on<SetWeatherSource>([this](SetWeatherSource e) { onSetSource(e); });
    on<FisBMetarReceived>([this](FisBMetarReceived e) { onFisBMetar(std::move(e)); });
    on<FisBTafReceived>([this](FisBTafReceived e) { onFisBTaf(std::move(e)); });
    if (m_options.enableAutoRefresh) {
        startAutoRefresh();
    }
}

WeatherBloc::~WeatherBloc() = default;

void WeatherBloc::close()
{
    if (m_refreshTimer) {
        cancelTimer(*m_refreshTimer);
        m_refreshTimer.reset();
    }
    Bloc::close();
}

QDateTime WeatherBloc::nowLocal() const { return clock().now().toLocalTime(); }

void WeatherBloc::startAutoRefresh()
{
    if (m_refreshTimer) {
        cancelTimer(*m_refreshTimer);
    }
    m_refreshTimer = every(kRefreshIntervalMs, [this] {
        if (!state().metars.empty()) {
            add(RefreshWeather{});
        }
    });
}

QCoro::Task<> WeatherBloc::onLoadMetar(LoadMetar event)
{
    weatherLog(QStringLiteral("LoadMetar event received for stations: ") + weatherListText(event.stationIds));
    if (event.stationIds.isEmpty()) {
        co_return;
    }
    auto self = guard();
    const quint64 generation = m_generation;
    const std::shared_ptr<WeatherRepository> repository = m_repository;
    WeatherState loading = state();
    loading.status = WeatherStatus::loading;
    emit(std::move(loading));
    auto fetching = repository->getMetars(event.stationIds);
    Result<std::vector<Metar>> result = co_await std::move(fetching);
    if (!self || isClosed() || !isCurrent(generation)) {
        co_return;
    }
    weatherLog(QStringLiteral("getMetars returned"));
    WeatherState next = state();
    if (result.isSuccess()) {
        weatherLog(QStringLiteral("LoadMetar SUCCESS - got %1 METARs").arg(result.value().size()));
        for (const Metar& metar : result.value()) {
            const QString key = metar.stationId.toUpper();
            weatherLog(QStringLiteral("Storing METAR for ") + key);
            next.metars.put(key, metar);
        }
        next.status = WeatherStatus::loaded;
        next.lastUpdated = nowLocal();
        next.errorMessage.reset();
    } else {
        weatherLog(QStringLiteral("LoadMetar FAILED - ") + result.failure().message());
        next.status = WeatherStatus::error;
        next.errorMessage = result.failure().message();
    }
    emit(std::move(next));
}

QCoro::Task<> WeatherBloc::onLoadTaf(LoadTaf event)
{
    weatherLog(QStringLiteral("LoadTaf for stations: ") + weatherListText(event.stationIds));
    if (event.stationIds.isEmpty()) {
        co_return;
    }
    auto self = guard();
    const quint64 generation = m_generation;
    const std::shared_ptr<WeatherRepository> repository = m_repository;
    auto fetching = repository->getTafs(event.stationIds);
    Result<std::vector<Taf>> result = co_await std::move(fetching);
    if (!self || isClosed() || !isCurrent(generation)) {
        co_return;
    }
    WeatherState next = state();
    if (result.isSuccess()) {
        weatherLog(QStringLiteral("LoadTaf SUCCESS - got %1 TAFs").arg(result.value().size()));
        for (const Taf& taf : result.value()) {
            weatherLog(QStringLiteral("TAF received for ") + taf.stationId);
            next.tafs.put(taf.stationId.toUpper(), taf);
        }
        QStringList keys;
        for (const QString& key : next.tafs.keys()) {
            keys << key;
        }
        weatherLog(QStringLiteral("TAF map now has keys: ") + weatherListText(keys));
        next.status = WeatherStatus::loaded;
        next.lastUpdated = nowLocal();
        next.errorMessage.reset();
    } else {
        weatherLog(QStringLiteral("LoadTaf FAILED - ") + result.failure().message());
        if (!next.metars.empty()) {
            co_return;
        }
        next.status = WeatherStatus::error;
        next.errorMessage = result.failure().message();
    }
    emit(std::move(next));
}

QCoro::Task<> WeatherBloc::onLoadNearby(LoadNearbyWeather event)
{
    weatherLog(QStringLiteral("LoadNearbyWeather event received - lat=%1, lon=%2, radius=%3")
                   .arg(event.latitude)
                   .arg(event.longitude)
                   .arg(event.radiusNm));
    auto self = guard();
    const quint64 generation = m_generation;
    const std::shared_ptr<WeatherRepository> repository = m_repository;
    WeatherState loading = state();
    loading.status = WeatherStatus::loading;
    loading.userLatitude = event.latitude;
    loading.userLongitude = event.longitude;
    emit(std::move(loading));
    auto fetching = repository->getMetarsNearby(LatLng{event.latitude, event.longitude}, event.radiusNm);
    Result<std::vector<Metar>> result = co_await std::move(fetching);
    if (!self || isClosed() || !isCurrent(generation)) {
        co_return;
    }
    weatherLog(QStringLiteral("getMetarsNearby returned"));
    WeatherState next = state();
    if (result.isSuccess()) {
        weatherLog(QStringLiteral("LoadNearbyWeather SUCCESS - got %1 METARs").arg(result.value().size()));
        for (const Metar& metar : result.value()) {
            next.metars.put(metar.stationId.toUpper(), metar);
        }
        weatherLog(QStringLiteral("LoadNearbyWeather - dispatching LoadSigmets"));
        add(LoadSigmets{});
        if (!self || isClosed()) {
            co_return;
        }
        // The SIGMET load may have emitted meanwhile; merge over what is held now.
        WeatherState merged = state();
        merged.metars = std::move(next.metars);
        merged.status = WeatherStatus::loaded;
        merged.lastUpdated = nowLocal();
        merged.radarTileUrl = repository->getRadarTileUrl();
        merged.errorMessage.reset();
        emit(std::move(merged));
    } else {
        weatherLog(QStringLiteral("LoadNearbyWeather FAILED - ") + result.failure().message());
        next.status = next.metars.empty() ? WeatherStatus::error : WeatherStatus::loaded;
        next.errorMessage = result.failure().message();
        emit(std::move(next));
    }
}

QCoro::Task<> WeatherBloc::onRefresh()
{
    const std::vector<QString> held = state().metars.keys();
    if (held.empty()) {
        if (state().userLatitude && state().userLongitude) {
            add(LoadNearbyWeather{*state().userLatitude, *state().userLongitude, kRefreshRadiusNm});
        }
        co_return;
    }
    QStringList stations;
    for (const QString& key : held) {
        stations << key;
    }
    auto self = guard();
    const quint64 generation = m_generation;
    const std::shared_ptr<WeatherRepository> repository = m_repository;
    WeatherState loading = state();
    loading.status = WeatherStatus::loading;
    emit(std::move(loading));
    auto fetching = repository->getMetars(stations);
    Result<std::vector<Metar>> result = co_await std::move(fetching);
    if (!self || isClosed() || !isCurrent(generation)) {
        co_return;
    }
    WeatherState next = state();
    if (result.isSuccess()) {
        StationMap<Metar> replaced;
        for (const Metar& metar : result.value()) {
            replaced.put(metar.stationId.toUpper(), metar);
        }
        next.metars = std::move(replaced);
        next.status = WeatherStatus::loaded;
        next.lastUpdated = nowLocal();
        next.errorMessage.reset();
    } else {
        next.status = WeatherStatus::error;
        next.errorMessage = result.failure().message();
    }
    emit(std::move(next));
    if (!self || isClosed()) {
        co_return;
    }
    add(LoadSigmets{});
}

template <typename Report>
QCoro::Task<> WeatherBloc::loadReports(ReportList<Report> list,
                                       std::function<QCoro::Task<Result<std::vector<Report>>>(WeatherRepository&)> fetch)
{
    weatherLog(QStringLiteral("Load%1 starting").arg(list.name));
    auto self = guard();
    const quint64 generation = m_generation;
    const std::shared_ptr<WeatherRepository> repository = m_repository;
    WeatherState loading = state();
    loading.*list.status = WeatherStatus::loading;
    emit(std::move(loading));
    auto fetching = fetch(*repository);
    Result<std::vector<Report>> result = co_await std::move(fetching);
    if (!self || isClosed() || !isCurrent(generation)) {
        co_return;
    }
    WeatherState next = state();
    if (result.isSuccess()) {
        weatherLog(QStringLiteral("Load%1 SUCCESS - got %2 %3").arg(list.name).arg(result.value().size()).arg(list.reportsName));
        next.*list.reports = result.value();
        next.*list.status = WeatherStatus::loaded;
        next.*list.updated = nowLocal();
    } else {
        weatherLog(QStringLiteral("Load%1 FAILED - ").arg(list.name) + result.failure().message());
        next.*list.status = WeatherStatus::error;
    }
    emit(std::move(next));
}

QCoro::Task<> WeatherBloc::onLoadSigmets()
{
    return loadReports<Sigmet>({QStringLiteral("Sigmets"), QStringLiteral("SIGMETs"), &WeatherState::sigmets, &WeatherState::sigmetsStatus, &WeatherState::sigmetsUpdated},
                               [](WeatherRepository& repository) { return repository.getSigmets(); });
}

QCoro::Task<> WeatherBloc::onLoadPireps(LoadPireps event)
{
    LatLngBounds box;
    box.south = event.minLat;
    box.west = event.minLon;
    box.north = event.maxLat;
    box.east = event.maxLon;
    return loadReports<Pirep>({QStringLiteral("Pireps"), QStringLiteral("PIREPs"), &WeatherState::pireps, &WeatherState::pirepsStatus, &WeatherState::pirepsUpdated},
                              [box](WeatherRepository& repository) { return repository.getPireps(box); });
}

QCoro::Task<> WeatherBloc::onLoadWindsAloft(LoadWindsAloft event)
{
    weatherLog(QStringLiteral("LoadWindsAloft event received - lat=%1, lon=%2").arg(event.latitude).arg(event.longitude));
    auto self = guard();
    const quint64 generation = m_generation;
    const std::shared_ptr<WeatherRepository> repository = m_repository;
    auto fetching = repository->getWindsAloft(LatLng{event.latitude, event.longitude});
    Result<std::vector<WindsAloftForecast>> result = co_await std::move(fetching);
    if (!self || isClosed() || !isCurrent(generation)) {
        co_return;
    }
    if (result.isFailure()) {
        weatherLog(QStringLiteral("LoadWindsAloft FAILED - ") + result.failure().message());
        co_return;
    }
    weatherLog(QStringLiteral("LoadWindsAloft SUCCESS - got %1 forecasts").arg(result.value().size()));
    WeatherState next = state();
    for (const WindsAloftForecast& forecast : result.value()) {
        next.windsAloft.put(WeatherState::windsAloftKey(forecast), forecast);
    }
    emit(std::move(next));
}

QCoro::Task<> WeatherBloc::onLoadCached()
{
    weatherLog(QStringLiteral("LoadCachedWeather event received"));
    auto self = guard();
    const quint64 generation = m_generation;
    const std::shared_ptr<WeatherRepository> repository = m_repository;
    auto loading = repository->loadCachedMetars();
    Result<std::vector<Metar>> result = co_await std::move(loading);
    if (!self || isClosed() || !isCurrent(generation)) {
        co_return;
    }
    if (result.isFailure()) {
        weatherLog(QStringLiteral("Error loading cached weather: ") + result.failure().message());
        co_return;
    }
    weatherLog(QStringLiteral("Loaded %1 cached METARs").arg(result.value().size()));
    if (result.value().empty()) {
        co_return;
    }
    WeatherState next = state();
    for (const Metar& metar : result.value()) {
        next.metars.put(metar.stationId.toUpper(), metar);
    }
    next.status = WeatherStatus::loaded;
    next.lastUpdated = nowLocal();
    next.errorMessage.reset();
    emit(std::move(next));
}

void WeatherBloc::onClearWeather()
{
    ++m_generation;
    emit(WeatherState{});
}

void WeatherBloc::onClearWindsAloft()
{
    weatherLog(QStringLiteral("Clearing winds aloft data"));
    WeatherState next = state();
    next.windsAloft = {};
    emit(std::move(next));
}

void WeatherBloc::onSetSource(SetWeatherSource event)
{
    weatherLog(QStringLiteral("Setting weather source to ") + enumToString(event.source));
    WeatherState next = state();
    next.weatherSource = event.source;
    emit(next);
    if (event.source == WeatherSource::internet) {
        next.fisBMetarStations.clear();
        next.lastFisBUpdate.reset();
        emit(std::move(next));
    }
}

void WeatherBloc::onFisBMetar(FisBMetarReceived event)
{
    weatherLog(QStringLiteral("FisBMetarReceived - station=") + event.stationId);
    const std::optional<Metar> parsed = MetarParser::parse(event.rawText, clock());
    if (!parsed) {
        weatherLog(QStringLiteral("Failed to parse FIS-B METAR: ") + event.rawText);
        return;
    }
    const QString key = parsed->stationId.toUpper();
    const bool offline = m_options.isOffline && m_options.isOffline();
    const bool taken = state().weatherSource != WeatherSource::internet || offline;
    WeatherState next = state();
    if (!taken) {
        next.fisBMetarStations.insert(key);
        next.lastFisBUpdate = event.receivedAt;
        emit(std::move(next));
        return;
    }
    if (const Metar* held = next.metars.find(key); held && !(parsed->observationTime > held->observationTime)) {
        return;
    }
    next.metars.put(key, *parsed);
    next.fisBMetarStations.insert(key);
    next.status = WeatherStatus::loaded;
    next.lastFisBUpdate = event.receivedAt;
    next.lastUpdated = nowLocal();
    next.errorMessage.reset();
    emit(std::move(next));
    weatherLog(QStringLiteral("Updated METAR for ") + key + QStringLiteral(" from FIS-B"));
}

void WeatherBloc::onFisBTaf(FisBTafReceived event)
{
    weatherLog(QStringLiteral("FisBTafReceived - station=") + event.stationId);
    WeatherState next = state();
    next.lastFisBUpdate = event.receivedAt;
    emit(std::move(next));
    weatherLog(QStringLiteral("Received TAF for ") + event.stationId + QStringLiteral(" from FIS-B"));
}

} // namespace qm
