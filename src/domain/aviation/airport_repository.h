#pragma once

#include "core/error/result.h"
#include "core/utils/lat_lng.h"
#include "domain/aviation/airport.h"
#include "domain/aviation/frequency.h"
#include "domain/aviation/nearby_atc_frequency.h"
#include "domain/aviation/runway.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

namespace qm {

// The airport holder's way to the aviation database. Every operation returns a Failure or the
// value; nothing is thrown across it. An empty list is a success.
class AirportRepository {
public:
    virtual ~AirportRepository() = default;

    // NotFoundFailure "Airport not found: " + the identifier as given when there is none.
    virtual QCoro::Task<Result<Airport>> getAirportById(QString id) = 0;
    // Nearest first, at most `limit`.
    virtual QCoro::Task<Result<QList<Airport>>> getAirportsNearby(LatLng centre, double radiusNm, int limit) = 0;
    virtual QCoro::Task<Result<QList<NearbyAtcFrequency>>> getAtcFrequenciesNearby(LatLng centre, double radiusNm) = 0;
    virtual QCoro::Task<Result<QList<Frequency>>> getFrequenciesForAirport(QString airportId) = 0;
    // Longest first.
    virtual QCoro::Task<Result<QList<Runway>>> getRunwaysForAirport(QString airportId) = 0;
    // Up to 50 airports.
    virtual QCoro::Task<Result<QList<Airport>>> searchAirports(QString query) = 0;
    virtual QCoro::Task<Result<int>> getAirportCount() = 0;
};

} // namespace qm
