#pragma once

#include "data/flight_replay/satellite_tile_service.h"
#include "presentation/flight_replay/replay_projection.h"
#include "presentation/flight_replay/terrain_mesh_data.h"

#include <optional>
#include <vector>

namespace qm {

class TerrainDataProvider;

// Samples the terrain grid under a track (its box plus 2 NM, cut at the grid's edge, at most
// 150 x 150 vertices), colours each sample from imagery where a tile is held and from an
// elevation ramp elsewhere, and shades it by a fixed north-west sun.
class TerrainMeshBuilder {
public:
    static constexpr double kMarginDeg = 0.03327344592166727; // 2 NM: 2 x 1852 / 111320
    static constexpr int kMaxSide = 150;

    // The elevations of the grid under a track: the part that reads the provider (UI thread,
    // cheap: one array look-up per vertex).
    struct Samples {
        double south = 0, north = 0, west = 0, east = 0;
        int rows = 0;
        int cols = 0;
        std::vector<int> elevationsFt; // row-major, 0 where the grid has none
    };

    // nullopt when there is no loaded provider, no point, or the track lies outside the grid.
    static std::optional<Samples> sample(const std::vector<ReplayProjection::RawPoint>& points, const TerrainDataProvider* provider);
    // Vertices, colours and indices from the samples (pure: runs on a worker with copies).
    static TerrainMeshData build(const Samples& samples, const SatelliteTileService::Tiles* imagery, double refLatitude, double refLongitude);
    // Both steps at once.
    static std::optional<TerrainMeshData> buildMeshData(const std::vector<ReplayProjection::RawPoint>& points,
                                                        const TerrainDataProvider* provider, const SatelliteTileService* imagery,
                                                        double refLatitude, double refLongitude);

    static QRgb elevationColor(double smallest, double largest, double elevationFt);
};

} // namespace qm
