#pragma once

#include "data/aviation/aviation_database_ref.h"
#include "core/utils/lat_lng.h"
#include "domain/aviation/airspace.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace qm {

class DatabaseHelper;

// The facility whose area contains a point: a TRACON (named by its controlling agency when it
// has one) or an ARTCC.
struct AirspaceFacility {
    QString id;
    QString name;

    bool operator==(const AirspaceFacility&) const = default;
};

// Airspace volumes of the aviation database's `airspace` table, which a downloaded file may lack
// (then every answer is empty). Database errors reach the caller.
class AirspaceLocalDataSource {
public:
    explicit AirspaceLocalDataSource(DatabaseHelper& helper) : m_helper(helper) {}

    // The airspaces whose class is one of `classes` (upper-cased), in no particular order. The
    // rows are read and their geometries decoded on a worker thread; a bad row (a geometry that
    // is not a JSON object, a missing id) fails the whole call.
    QCoro::Task<QList<Airspace>> getAirspacesByClass(QStringList classes);
    // MOAs, restricted and prohibited areas.
    QCoro::Task<QList<Airspace>> getSuaAirspaces();
    // The first TRACON whose geometry contains the point; rows with a geometry that cannot be
    // read are passed over.
    QCoro::Task<std::optional<AirspaceFacility>> getTraconAtPoint(LatLng point);
    // The first ARTCC whose geometry contains the point, likewise.
    QCoro::Task<std::optional<AirspaceFacility>> getArtccAtPoint(LatLng point);

private:
    AviationDatabaseRef m_helper;
};

} // namespace qm
