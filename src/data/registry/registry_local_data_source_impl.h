#pragma once

#include "core/utils/lru_cache.h"
#include "data/registry/registry_local_data_source.h"

#include <memory>

namespace qm {

class Database;
class Row;

// The aircraft registry "registry/registry.db" under the given data directory, opened read-only on
// the first lookup that finds it. The last 128 answers are remembered, misses included, so a
// repeated address costs no query. Owned by the map screen; runs on the UI thread.
class RegistryLocalDataSourceImpl : public RegistryLocalDataSource {
public:
    static constexpr int kCacheSize = 128;

    explicit RegistryLocalDataSourceImpl(const QString& dataDirectory);
    ~RegistryLocalDataSourceImpl() override;

    QCoro::Task<std::optional<AircraftRegistration>> lookupByIcao(QString icaoHex) override;
    QCoro::Task<void> close() override;

    // "<data directory>/registry/registry.db"
    const QString& databasePath() const { return m_databasePath; }

    // Every open reader lets go of the file and forgets its answers (a new registry can know an
    // address the old one missed); the next lookup opens the file anew. Called before a new
    // registry replaces the file. UI thread.
    static void releaseAll();

private:
    Database* database();
    static std::optional<AircraftRegistration> fromRow(const Row& row);

    QString m_databasePath;
    std::unique_ptr<Database> m_db;
    LruCache<qint64, std::optional<AircraftRegistration>> m_cache{kCacheSize};
};

} // namespace qm
