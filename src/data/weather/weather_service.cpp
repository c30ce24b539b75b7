#include "data/weather/weather_service.h"

#include "core/utils/number_text.h"
#include "data/auth/authenticated_http_client.h"
#include "data/weather/weather_service_exception.h"

#include <QJsonArray>
#include <QJsonObject>

#include <limits>

namespace qm {
namespace {

using WeatherOperation = WeatherApiClient::Operation;

const QString kWeatherBasePath = QStringLiteral("/api/v1");

void weatherDebug(const QString& line) { WeatherApiClient::debug(line); }

// Reads a record of T that takes the clock.
template <typename T>
auto clockedReader(const Clock* clock)
{
    return [clock](const QJsonObject& o) { return T::fromJson(o, *clock); };
}

QString weatherHostWithoutSlash(QString apiHost)
{
    while (apiHost.endsWith(QLatin1Char('/'))) {
        apiHost.chop(1);
    }
    return apiHost;
}

} // namespace

WeatherService::WeatherService(QString apiHost, AuthenticatedHttpClient& tokens, Clock& clock, QObject* parent)
    : QObject(parent), m_clock(&clock), m_api(new WeatherApiClient(weatherHostWithoutSlash(std::move(apiHost)) + kWeatherBasePath, tokens, clock, this))
{
}

WeatherService::~WeatherService() = default;

QString WeatherService::getRadarTileUrl() const { return baseUrl() + QStringLiteral("/radar/composite/{z}/{x}/{y}.png"); }

QString WeatherService::queryReal(double value) { return NumberText::formatReal(value); }

QCoro::Task<std::vector<Metar>> WeatherService::getMetars(QStringList stationIds)
{
    if (stationIds.isEmpty()) {
        co_return std::vector<Metar>();
    }
    const QString joined = stationIds.join(QLatin1Char(','));
    weatherDebug(QStringLiteral("WeatherService.getMetars: Fetching for stations=") + joined);
    const WeatherOperation operation{QStringLiteral("WeatherService.getMetars"), QStringLiteral("METAR fetch"), true, true};
    auto fetching = m_api->list<Metar>(operation, QStringLiteral("/metar"), {{QStringLiteral("stations"), joined}}, clockedReader<Metar>(m_clock));
    std::vector<Metar> metars = co_await std::move(fetching);
    weatherDebug(QStringLiteral("WeatherService.getMetars: Parsed %1 METARs").arg(metars.size()));
    co_return metars;
}

QCoro::Task<std::vector<Metar>> WeatherService::getMetarsNearby(double latitude, double longitude, double radiusNm)
{
    weatherDebug(QStringLiteral("WeatherService.getMetarsNearby called: lat=%1, lon=%2, radius=%3")
              .arg(queryReal(latitude), queryReal(longitude), queryReal(radiusNm)));
    weatherDebug(QStringLiteral("Trying weather service at ") + baseUrl() + QStringLiteral("/metar/nearest"));
    const WeatherOperation operation{QStringLiteral("WeatherService"), QStringLiteral("Nearby METAR fetch")};
    const QueryItems query = {{QStringLiteral("lat"), queryReal(latitude)}, {QStringLiteral("lon"), queryReal(longitude)},
        {QStringLiteral("radius_nm"), queryReal(radiusNm)}};
    auto fetching = m_api->list<Metar>(operation, QStringLiteral("/metar/nearest"), query, clockedReader<Metar>(m_clock));
    std::vector<Metar> metars = co_await std::move(fetching);
    weatherDebug(QStringLiteral("Parsed %1 METARs from weather service").arg(metars.size()));
    co_return metars;
}

QCoro::Task<std::vector<Taf>> WeatherService::getTafs(QStringList stationIds)
{
    if (stationIds.isEmpty()) {
        co_return std::vector<Taf>();
    }
    const QString joined = stationIds.join(QLatin1Char(','));
    weatherDebug(QStringLiteral("WeatherService.getTafs: Fetching for stations=") + joined);
    const WeatherOperation operation{QStringLiteral("WeatherService.getTafs"), QStringLiteral("TAF fetch"), true, true};
    auto fetching = m_api->list<Taf>(operation, QStringLiteral("/taf"), {{QStringLiteral("stations"), joined}}, Taf::fromJson);
    std::vector<Taf> tafs = co_await std::move(fetching);
    weatherDebug(QStringLiteral("WeatherService.getTafs: Parsed %1 TAFs").arg(tafs.size()));
    co_return tafs;
}

QCoro::Task<std::vector<Taf>> WeatherService::getTafsNearby(double latitude, double longitude)
{
    const QueryItems query = {{QStringLiteral("lat"), queryReal(latitude)}, {QStringLiteral("lon"), queryReal(longitude)},
        {QStringLiteral("radius_nm"), queryReal(50.0)}};
    return m_api->list<Taf>({QStringLiteral("WeatherService.getTafsNearby"), QStringLiteral("Nearby TAF fetch")},
        QStringLiteral("/taf/nearest"), query, Taf::fromJson);
}

QCoro::Task<std::vector<WindsAloftForecast>> WeatherService::getWindsAloft(double latitude, double longitude)
{
    const QueryItems query = {{QStringLiteral("lat"), queryReal(latitude)}, {QStringLiteral("lon"), queryReal(longitude)},
        {QStringLiteral("radius_nm"), queryReal(100.0)}, {QStringLiteral("forecast_hours"), QStringLiteral("6")}};
    return m_api->list<WindsAloftForecast>({QStringLiteral("WeatherService.getWindsAloft"), QStringLiteral("Winds aloft fetch")},
        QStringLiteral("/winds"), query, clockedReader<WindsAloftForecast>(m_clock));
}

QCoro::Task<std::vector<Sigmet>> WeatherService::getSigmets()
{
    return m_api->list<Sigmet>({QStringLiteral("WeatherService.getSigmets"), QStringLiteral("SIGMET fetch")}, QStringLiteral("/sigmets"),
        {}, Sigmet::fromJson);
}

QCoro::Task<std::vector<Pirep>> WeatherService::getPireps(double minLat, double minLon, double maxLat, double maxLon)
{
    const QueryItems query = {{QStringLiteral("hours"), queryReal(2.0)}, {QStringLiteral("min_lon"), queryReal(minLon)},
        {QStringLiteral("min_lat"), queryReal(minLat)}, {QStringLiteral("max_lon"), queryReal(maxLon)},
        {QStringLiteral("max_lat"), queryReal(maxLat)}};
    return m_api->list<Pirep>({QStringLiteral("WeatherService.getPireps"), QStringLiteral("PIREP fetch")}, QStringLiteral("/pireps"),
        query, Pirep::fromJson);
}

QCoro::Task<std::vector<Tfr>> WeatherService::getTfrs(std::optional<double> minLat, std::optional<double> minLon,
                                                      std::optional<double> maxLat, std::optional<double> maxLon)
{
    const QString what = QStringLiteral("TFR fetch");
    weatherDebug(QStringLiteral("WeatherService.getTfrs: Fetching TFRs"));
    QueryItems query;
    const std::pair<QString, std::optional<double>> bounds[] = {{QStringLiteral("min_lon"), minLon},
        {QStringLiteral("min_lat"), minLat}, {QStringLiteral("max_lon"), maxLon}, {QStringLiteral("max_lat"), maxLat}};
    for (const auto& [key, value] : bounds) {
        if (value) {
            query.append({key, queryReal(*value)});
        }
    }
    const auto parse = [what, read = clockedReader<Tfr>(m_clock)](const QJsonValue& data) {
        if (data.isNull()) {
            throw WeatherServiceException(what + QStringLiteral(" failed: unknown error"));
        }
        if (!data.isArray()) {
            WeatherApiClient::malformedData(what, QStringLiteral("a list"));
        }
        std::vector<Tfr> tfrs = WeatherApiClient::readAllRecords<Tfr>(data.toArray(), read, what);
        weatherDebug(QStringLiteral("WeatherService.getTfrs: Parsed %1 TFRs").arg(tfrs.size()));
        return tfrs;
    };
    return m_api->strict(QStringLiteral("WeatherService.getTfrs"), what, QStringLiteral("/tfrs"), query, parse, true);
}

QCoro::Task<std::vector<Notam>> WeatherService::getNotams(QString location)
{
    weatherDebug(QStringLiteral("WeatherService.getNotams: Fetching NOTAMs for ") + location);
    const WeatherOperation operation{QStringLiteral("WeatherService.getNotams"), QStringLiteral("NOTAM fetch"), false};
    auto fetching = m_api->list<Notam>(operation, QStringLiteral("/notams"), {{QStringLiteral("location"), location}}, clockedReader<Notam>(m_clock));
    std::vector<Notam> notams = co_await std::move(fetching);
    weatherDebug(QStringLiteral("WeatherService.getNotams: Parsed %1 NOTAMs for %2").arg(notams.size()).arg(location));
    co_return notams;
}

QCoro::Task<QMap<QString, std::vector<Notam>>> WeatherService::getNotamBriefing(QStringList locations)
{
    const auto read = clockedReader<Notam>(m_clock);
    const WeatherOperation operation{QStringLiteral("WeatherService.getNotamBriefing"), QStringLiteral("NOTAM briefing"), false};
    weatherDebug(QStringLiteral("WeatherService.getNotamBriefing: Fetching briefing for %1 locations").arg(locations.size()));
    const QueryItems query = {{QStringLiteral("locations"), locations.join(QLatin1Char(','))}};
    auto fetching = m_api->fetchData(operation, QStringLiteral("/notams/briefing"), query);
    const std::optional<QJsonValue> data = co_await std::move(fetching);
    QMap<QString, std::vector<Notam>> briefing;
    if (!data || data->isNull()) {
        co_return briefing;
    }
    try {
        if (!data->isObject()) {
            WeatherApiClient::malformedData(operation.what, QStringLiteral("an object"));
        }
        const QJsonObject byLocation = data->toObject();
        qsizetype total = 0;
        for (auto it = byLocation.begin(); it != byLocation.end(); ++it) {
            if (!it.value().isArray()) {
                throw WeatherServiceException(
                    operation.what + QStringLiteral(" failed: malformed response: the NOTAMs of %1 are not a list").arg(it.key()));
            }
            std::vector<Notam> notams = WeatherApiClient::readRecords<Notam>(it.value().toArray(), read, operation.name);
            total += static_cast<qsizetype>(notams.size());
            briefing.insert(it.key(), std::move(notams));
        }
        weatherDebug(QStringLiteral("WeatherService.getNotamBriefing: Parsed %1 NOTAMs across %2 locations").arg(total).arg(briefing.size()));
        co_return briefing;
    } catch (const WeatherServiceException& e) {
        WeatherApiClient::logError(operation.name, e);
        throw;
    }
}

QCoro::Task<std::vector<Notam>> WeatherService::searchNotams(QString query, std::optional<QString> classification,
                                                             std::optional<QString> feature)
{
    weatherDebug(QStringLiteral("WeatherService.searchNotams: Searching for \"%1\"").arg(query));
    QueryItems items = {{QStringLiteral("q"), query}};
    if (classification) {
        items.append({QStringLiteral("classification"), *classification});
    }
    if (feature) {
        items.append({QStringLiteral("feature"), *feature});
    }
    const WeatherOperation operation{QStringLiteral("WeatherService.searchNotams"), QStringLiteral("NOTAM search"), false};
    auto fetching = m_api->list<Notam>(operation, QStringLiteral("/notams/search"), items, clockedReader<Notam>(m_clock));
    std::vector<Notam> notams = co_await std::move(fetching);
    weatherDebug(QStringLiteral("WeatherService.searchNotams: Found %1 results").arg(notams.size()));
    co_return notams;
}

QCoro::Task<std::optional<ConvectiveOutlook>> WeatherService::getConvectiveOutlook(int day)
{
    const QString what = QStringLiteral("Convective outlook");
    const auto parse = [what, clock = m_clock](const QJsonValue& data) -> std::optional<ConvectiveOutlook> {
        if (data.isNull()) {
            return std::nullopt;
        }
        if (!data.isObject()) {
            WeatherApiClient::malformedData(what, QStringLiteral("an object"));
        }
        try {
            return ConvectiveOutlook::fromJson(data.toObject(), *clock);
        } catch (const JsonFormatError& e) {
            throw WeatherServiceException(what + QStringLiteral(" failed: ") + QString::fromUtf8(e.what()));
        }
    };
    return m_api->strict(QStringLiteral("WeatherService.getConvectiveOutlook"), what, QStringLiteral("/outlook/convective"),
        {{QStringLiteral("day"), QString::number(day)}}, parse);
}

QCoro::Task<std::map<int, ConvectiveOutlook>> WeatherService::getAllConvectiveOutlooks()
{
    const QString what = QStringLiteral("Convective outlooks");
    const auto parse = [what, clock = m_clock](const QJsonValue& data) {
        if (data.isNull()) {
            throw WeatherServiceException(what + QStringLiteral(" failed: unknown error"));
        }
        if (!data.isObject()) {
            WeatherApiClient::malformedData(what, QStringLiteral("an object"));
        }
        std::map<int, ConvectiveOutlook> outlooks;
        const QJsonObject byDay = data.toObject();
        for (auto it = byDay.begin(); it != byDay.end(); ++it) {
            const std::optional<qint64> day = NumberText::parseInteger(QString(it.key()).remove(QStringLiteral("day")));
            if (!day || *day < std::numeric_limits<int>::min() || *day > std::numeric_limits<int>::max() || it.value().isNull()) {
                continue;
            }
            if (!it.value().isObject()) {
                throw WeatherServiceException(what + QStringLiteral(" failed: malformed response: \"%1\" is not an object").arg(it.key()));
            }
            try {
                outlooks.insert_or_assign(static_cast<int>(*day), ConvectiveOutlook::fromJson(it.value().toObject(), *clock));
            } catch (const JsonFormatError& e) {
                throw WeatherServiceException(what + QStringLiteral(" failed: \"%1\": ").arg(it.key()) + QString::fromUtf8(e.what()));
            }
        }
        return outlooks;
    };
    return m_api->strict(QStringLiteral("WeatherService.getAllConvectiveOutlooks"), what, QStringLiteral("/outlook/convective/all"), {}, parse);
}

} // namespace qm
