#pragma once

#include "domain/aviation/airport_repository.h"

#include <memory>

namespace qm {

class AirportLocalDataSource;

// Forwards each request to the airport data source and turns any error it raises into a
// DatabaseFailure naming the operation. Keeps no cache.
class AirportRepositoryImpl : public AirportRepository {
public:
    explicit AirportRepositoryImpl(std::shared_ptr<AirportLocalDataSource> dataSource);

    QCoro::Task<Result<Airport>> getAirportById(QString id) override;
    QCoro::Task<Result<QList<Airport>>> getAirportsNearby(LatLng centre, double radiusNm, int limit) override;
    QCoro::Task<Result<QList<NearbyAtcFrequency>>> getAtcFrequenciesNearby(LatLng centre, double radiusNm) override;
    QCoro::Task<Result<QList<Frequency>>> getFrequenciesForAirport(QString airportId) override;
    QCoro::Task<Result<QList<Runway>>> getRunwaysForAirport(QString airportId) override;
    QCoro::Task<Result<QList<Airport>>> searchAirports(QString query) override;
    QCoro::Task<Result<int>> getAirportCount() override;

private:
    std::shared_ptr<AirportLocalDataSource> m_dataSource;
};

} // namespace qm
