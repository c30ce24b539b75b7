#pragma once

#include "data/aviation/aviation_database_ref.h"
#include "core/utils/lat_lng.h"
#include "core/utils/lat_lng_bounds.h"
#include "data/aviation/airport_model.h"
#include "data/aviation/frequency_model.h"
#include "data/aviation/runway_model.h"
#include "domain/aviation/nearby_atc_frequency.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace qm {

class DatabaseHelper;

// Airports, their frequencies and runways in the aviation database. Identifiers and queries are
// upper-cased (not trimmed) before they reach SQL, always as bound parameters. Database and row
// errors reach the caller. Positions in degrees, radii and distances in nautical miles.
class AirportLocalDataSource {
public:
    virtual ~AirportLocalDataSource() = default;

    // The airport whose id or ICAO id equals the identifier, or none.
    virtual QCoro::Task<std::optional<AirportModel>> getAirportById(QString id) = 0;
    virtual QCoro::Task<std::optional<AirportModel>> getAirportByIcao(QString icaoId) = 0;
    // Up to 50 airports whose id, ICAO id, name or city contains the query, ordered by id.
    virtual QCoro::Task<QList<AirportModel>> searchAirports(QString query) = 0;
    // Airports within the radius, nearest first, at most `limit` when given.
    virtual QCoro::Task<QList<AirportModel>> getAirportsNearby(
        LatLng centre, double radiusNm, std::optional<int> limit = std::nullopt) = 0;
    // Airports with an ICAO id inside the rectangle (bounds included), in no particular order.
    virtual QCoro::Task<QList<AirportModel>> getIcaoAirportsInBounds(LatLngBounds bounds) = 0;
    // Positions by stored id and, when present, also by ICAO id.
    virtual QCoro::Task<QHash<QString, LatLng>> getAirportLocations(QSet<QString> ids) = 0;
    // Ordered by frequency_type, then frequency.
    virtual QCoro::Task<QList<FrequencyModel>> getFrequenciesForAirport(QString airportId) = 0;
    // Longest first.
    virtual QCoro::Task<QList<RunwayModel>> getRunwaysForAirport(QString airportId) = 0;
    // Approach and departure frequencies of non-military airports within the radius, nearest first.
    virtual QCoro::Task<QList<NearbyAtcFrequency>> getAtcFrequenciesNearby(LatLng centre, double radiusNm) = 0;
    // Low-altitude center frequencies (118 to 137 MHz) of airports within 100 NM, nearest first.
    virtual QCoro::Task<QList<NearbyAtcFrequency>> getCenterFrequenciesNearby(LatLng centre) = 0;
    virtual QCoro::Task<int> getAirportCount() = 0;
};

class AirportLocalDataSourceImpl : public AirportLocalDataSource {
public:
    // Identifiers per statement of getAirportLocations: 500, so a statement binds at most 1,000.
    static constexpr int kLocationBatchSize = 500;

    explicit AirportLocalDataSourceImpl(DatabaseHelper& helper) : m_helper(helper) {}

    QCoro::Task<std::optional<AirportModel>> getAirportById(QString id) override;
    QCoro::Task<std::optional<AirportModel>> getAirportByIcao(QString icaoId) override;
    QCoro::Task<QList<AirportModel>> searchAirports(QString query) override;
    QCoro::Task<QList<AirportModel>> getAirportsNearby(
        LatLng centre, double radiusNm, std::optional<int> limit = std::nullopt) override;
    QCoro::Task<QList<AirportModel>> getIcaoAirportsInBounds(LatLngBounds bounds) override;
    QCoro::Task<QHash<QString, LatLng>> getAirportLocations(QSet<QString> ids) override;
    QCoro::Task<QList<FrequencyModel>> getFrequenciesForAirport(QString airportId) override;
    QCoro::Task<QList<RunwayModel>> getRunwaysForAirport(QString airportId) override;
    QCoro::Task<QList<NearbyAtcFrequency>> getAtcFrequenciesNearby(LatLng centre, double radiusNm) override;
    QCoro::Task<QList<NearbyAtcFrequency>> getCenterFrequenciesNearby(LatLng centre) override;
    QCoro::Task<int> getAirportCount() override;

    // The identifiers in consecutive batches of `size` (the last may be shorter).
    static QList<QStringList> batches(const QStringList& ids, int size);

private:
    AviationDatabaseRef m_helper;
};

} // namespace qm
