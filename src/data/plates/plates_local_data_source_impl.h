#pragma once

#include "data/plates/plates_local_data_source.h"
#include "data/plates/plates_schema.h"

namespace qm {

class Database;

// The plates index in "plates.db". Instances are cheap and made wherever needed: every instance
// on the same file shares one connection, opened by the first operation (on a worker thread, so
// a locked or slow file never stalls the UI) and kept for the life of the process. Operations
// that arrive while it opens wait for that opening and share its outcome; a failed opening is
// tried again by the next operation. Statements run on the calling (UI) thread, except the bulk
// writes of a state (its plates and georeferences inserted or deleted), which run on a worker
// thread over a connection of their own, one write at a time as the caller awaits each.
class PlatesLocalDataSourceImpl : public PlatesLocalDataSource {
public:
    static constexpr int kSchemaVersion = PlatesSchema::kVersion;

    // "plates.db" in `directory`, created with missing parents when absent.
    explicit PlatesLocalDataSourceImpl(QString directory);

    QCoro::Task<std::vector<Plate>> getPlatesForAirport(QString airportId) override;
    QCoro::Task<std::vector<Plate>> getPlatesForAirportByType(QString airportId) override;
    QCoro::Task<std::optional<PlateGeoref>> getGeorefForPlate(QString plateId) override;
    QCoro::Task<bool> hasPlatesForAirport(QString airportId) override;
    QCoro::Task<std::vector<PlateStateBundle>> getDownloadedBundles() override;

    QCoro::Task<void> insertPlates(std::vector<Plate> plates) override;
    QCoro::Task<void> insertGeorefs(std::vector<PlateGeoref> georefs) override;
    QCoro::Task<void> insertBundle(PlateStateBundle bundle) override;
    QCoro::Task<void> deletePlatesForState(QString state) override;
    QCoro::Task<void> deleteGeorefForState(QString state) override;
    QCoro::Task<void> deleteBundle(QString state) override;
    // Only a leading oldRoot is replaced, compared literally (ASCII case and the two path
    // separators aside) and only where it ends at a path separator, so "/data" never rebases
    // "/database/…". Trailing separators of either root are ignored; an empty oldRoot changes
    // nothing.
    QCoro::Task<void> rebasePaths(QString oldRoot, QString newRoot) override;

private:
    // The shared connection, opening it when needed. Never touches the instance after waiting.
    QCoro::Task<Database*> database() const;

    QString m_directory;
};

} // namespace qm
