#include "data/aviation/airport_repository_impl.h"

#include "data/aviation/airport_local_data_source.h"

#include <exception>

namespace qm {
namespace {

// Awaits the data source's answer and converts it; any error, of any type, becomes a
// DatabaseFailure with the operation's message and the error's text.
template <typename T, typename Value, typename Convert>
QCoro::Task<Result<T>> attempt(QCoro::Task<Value> task, QString context, Convert convert)
{
    QString error;
    try {
        Value value = co_await std::move(task);
        co_return Result<T>(convert(std::move(value)));
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("unknown error");
    }
    co_return Result<T>(DatabaseFailure(context + error));
}

template <typename Value>
auto unchanged()
{
    return [](Value value) { return value; };
}

// Models to the records they extend.
template <typename Record, typename Model>
QList<Record> records(QList<Model> models)
{
    return QList<Record>(models.begin(), models.end());
}

} // namespace

AirportRepositoryImpl::AirportRepositoryImpl(std::shared_ptr<AirportLocalDataSource> dataSource)
    : m_dataSource(std::move(dataSource))
{
}

QCoro::Task<Result<Airport>> AirportRepositoryImpl::getAirportById(QString id)
{
    auto task = attempt<std::optional<Airport>>(m_dataSource->getAirportById(id), QStringLiteral("Failed to get airport: "),
        [](std::optional<AirportModel> airport) { return airport ? std::optional<Airport>(std::move(*airport)) : std::nullopt; });
    const Result<std::optional<Airport>> result = co_await std::move(task);
    if (result.isFailure()) {
        co_return result.failure();
    }
    if (!result.value()) {
        co_return NotFoundFailure(QStringLiteral("Airport not found: ") + id);
    }
    co_return *result.value();
}

QCoro::Task<Result<QList<Airport>>> AirportRepositoryImpl::getAirportsNearby(LatLng centre, double radiusNm, int limit)
{
    auto task = attempt<QList<Airport>>(m_dataSource->getAirportsNearby(centre, radiusNm, limit),
        QStringLiteral("Failed to get nearby airports: "), records<Airport, AirportModel>);
    co_return co_await std::move(task);
}

QCoro::Task<Result<QList<NearbyAtcFrequency>>> AirportRepositoryImpl::getAtcFrequenciesNearby(LatLng centre, double radiusNm)
{
    auto task = attempt<QList<NearbyAtcFrequency>>(m_dataSource->getAtcFrequenciesNearby(centre, radiusNm),
        QStringLiteral("Failed to get nearby ATC frequencies: "), unchanged<QList<NearbyAtcFrequency>>());
    co_return co_await std::move(task);
}

QCoro::Task<Result<QList<Frequency>>> AirportRepositoryImpl::getFrequenciesForAirport(QString airportId)
{
    auto task = attempt<QList<Frequency>>(m_dataSource->getFrequenciesForAirport(airportId),
        QStringLiteral("Failed to get frequencies: "), records<Frequency, FrequencyModel>);
    co_return co_await std::move(task);
}

QCoro::Task<Result<QList<Runway>>> AirportRepositoryImpl::getRunwaysForAirport(QString airportId)
{
    auto task = attempt<QList<Runway>>(m_dataSource->getRunwaysForAirport(airportId), QStringLiteral("Failed to get runways: "),
        records<Runway, RunwayModel>);
    co_return co_await std::move(task);
}

QCoro::Task<Result<QList<Airport>>> AirportRepositoryImpl::searchAirports(QString query)
{
    auto task = attempt<QList<Airport>>(m_dataSource->searchAirports(query), QStringLiteral("Failed to search airports: "),
        records<Airport, AirportModel>);
    co_return co_await std::move(task);
}

QCoro::Task<Result<int>> AirportRepositoryImpl::getAirportCount()
{
    auto task =
        attempt<int>(m_dataSource->getAirportCount(), QStringLiteral("Failed to get airport count: "), unchanged<int>());
    co_return co_await std::move(task);
}

} // namespace qm
