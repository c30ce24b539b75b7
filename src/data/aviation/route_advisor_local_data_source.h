#pragma once

#include "data/aviation/aviation_database_ref.h"
#include "core/utils/lat_lng.h"
#include "domain/procedures/suggested_route.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QStringList>

namespace qm {

class Database;
class DatabaseHelper;

// Published preferred, TEC and coded departure routes between two airports.
class RouteAdvisorLocalDataSource {
public:
    virtual ~RouteAdvisorLocalDataSource() = default;
    // Routes between the two airports or, when they have none, between airports near them (30 NM,
    // then 60 NM when the first pass finds nothing); routes between the airports themselves first,
    // then by type text. Empty when the database has neither route table. Database and row errors
    // reach the caller.
    virtual QCoro::Task<QList<SuggestedRoute>> getSuggestedRoutes(
        QString originId, QString destinationId, LatLng originPosition, LatLng destinationPosition) = 0;
    // Whether the database has `preferred_routes` or `coded_departure_routes`.
    virtual QCoro::Task<bool> hasRouteData() = 0;
};

class RouteAdvisorLocalDataSourceImpl : public RouteAdvisorLocalDataSource {
public:
    explicit RouteAdvisorLocalDataSourceImpl(DatabaseHelper& helper) : m_helper(helper) {}

    QCoro::Task<QList<SuggestedRoute>> getSuggestedRoutes(
        QString originId, QString destinationId, LatLng originPosition, LatLng destinationPosition) override;
    QCoro::Task<bool> hasRouteData() override;

    // The forms an airport identifier takes in the route tables: trimmed and upper-cased; a
    // four-letter K identifier also without its K; three letters A to Z also with a K before.
    static QStringList idForms(const QString& id);

private:
    AviationDatabaseRef m_helper;
};

} // namespace qm
