#pragma once

#include "data/aviation/aviation_database_ref.h"
#include "core/utils/lat_lng.h"
#include "data/aviation/navaid_model.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

#include <optional>

namespace qm {

class DatabaseHelper;

// The ellipsoidal distance of a navaid, like Airport::distanceFrom and Fix::distanceFrom.
struct NavaidDistance {
    // Nautical miles on the WGS-84 ellipsoid (whole metres / 1852).
    static double distanceFrom(const Navaid& navaid, LatLng position);
};

// Navaids of the aviation database. Identifiers and queries are upper-cased before they reach
// SQL as bound parameters; database and row errors reach the caller.
class NavaidLocalDataSource {
public:
    virtual ~NavaidLocalDataSource() = default;
    virtual QCoro::Task<std::optional<NavaidModel>> getNavaidById(QString id) = 0;
    // Within the radius, nearest first, at most `limit`.
    virtual QCoro::Task<QList<NavaidModel>> getNavaidsNearby(LatLng centre, int limit, double radiusNm) = 0;
    // Up to 50 navaids whose id or name contains the query, ordered by id.
    virtual QCoro::Task<QList<NavaidModel>> searchNavaids(QString query) = 0;
};

class NavaidLocalDataSourceImpl : public NavaidLocalDataSource {
public:
    explicit NavaidLocalDataSourceImpl(DatabaseHelper& helper) : m_helper(helper) {}

    QCoro::Task<std::optional<NavaidModel>> getNavaidById(QString id) override;
    QCoro::Task<QList<NavaidModel>> getNavaidsNearby(LatLng centre, int limit, double radiusNm) override;
    QCoro::Task<QList<NavaidModel>> searchNavaids(QString query) override;

private:
    AviationDatabaseRef m_helper;
};

} // namespace qm
