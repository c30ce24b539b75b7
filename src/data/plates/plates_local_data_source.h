#pragma once

#include "domain/plates/plate.h"
#include "domain/plates/plate_georef.h"
#include "domain/plates/plate_state_bundle.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>
#include <vector>

namespace qm {

// The plates index: one row per plate with the path of its PDF, one per installed state bundle
// and at most one georeference per plate. Airport ids and state codes are matched upper-cased;
// plate ids exactly. Errors of the database (DatabaseError) and of bad rows (RowTypeError) reach
// the caller.
class PlatesLocalDataSource {
public:
    virtual ~PlatesLocalDataSource() = default;

    // Ordered by type code, then name.
    virtual QCoro::Task<std::vector<Plate>> getPlatesForAirport(QString airportId) = 0;
    // The airport's approach plates, ordered by name.
    virtual QCoro::Task<std::vector<Plate>> getPlatesForAirportByType(QString airportId) = 0;
    virtual QCoro::Task<std::optional<PlateGeoref>> getGeorefForPlate(QString plateId) = 0;
    virtual QCoro::Task<bool> hasPlatesForAirport(QString airportId) = 0;
    // Ordered by state.
    virtual QCoro::Task<std::vector<PlateStateBundle>> getDownloadedBundles() = 0;

    // Each insert replaces the row with the same key; a list is stored whole or not at all.
    virtual QCoro::Task<void> insertPlates(std::vector<Plate> plates) = 0;
    virtual QCoro::Task<void> insertGeorefs(std::vector<PlateGeoref> georefs) = 0;
    virtual QCoro::Task<void> insertBundle(PlateStateBundle bundle) = 0;
    // Deletes the state's plates together with their georeferences.
    virtual QCoro::Task<void> deletePlatesForState(QString state) = 0;
    // Deletes the georeferences of the plates the index holds for the state.
    virtual QCoro::Task<void> deleteGeorefForState(QString state) = 0;
    virtual QCoro::Task<void> deleteBundle(QString state) = 0;
    // Moves the stored PDF paths that lie under oldRoot to lie under newRoot.
    virtual QCoro::Task<void> rebasePaths(QString oldRoot, QString newRoot) = 0;
};

} // namespace qm
