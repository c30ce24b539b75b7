#pragma once

#include "data/terrain/terrain_data_provider.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace qm {

// The process-wide owner of the terrain grid in "terrain/terrain.db" under the given data
// directory. The grid is loaded once, on first demand; concurrent first callers share that one
// load. A missing or broken file is not retried until invalidate(), which the terrain download
// calls after installing a new file.
class TerrainService {
public:
    explicit TerrainService(const QString& dataDirectory);
    ~TerrainService();
    TerrainService(const TerrainService&) = delete;
    TerrainService& operator=(const TerrainService&) = delete;

    // The loaded grid, or nullptr when there is no terrain file or it could not be loaded.
    QCoro::Task<std::shared_ptr<TerrainDataProvider>> getProvider();

    // Forgets the grid (closing it) so that the next getProvider() reads the file again.
    void invalidate();

    // "<data directory>/terrain/terrain.db"
    const QString& databasePath() const { return m_databasePath; }

private:
    struct State;
    QString m_databasePath;
    std::shared_ptr<State> m_state;
};

} // namespace qm
