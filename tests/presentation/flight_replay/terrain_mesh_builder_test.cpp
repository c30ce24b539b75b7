#include "presentation/flight_replay/terrain_mesh_builder.h"

#include "core/utils/clock.h"
#include "data/terrain/terrain_service.h"
#include "support/data_dir_test.h"
#include "support/fake_http_server.h"
#include "support/imagery_tiles.h"
#include "support/run_task.h"
#include "support/terrain_fixture.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::runTask;
constexpr double kMeshMargin = TerrainMeshBuilder::kMarginDeg;

class TerrainMeshBuilderTest : public test::DataDirTest {
protected:
    // A grid of 30 arc-seconds (1/120 degree) over the box, every cell at the elevation the
    // function gives for (row, column).
    std::shared_ptr<TerrainDataProvider> grid(double south, double west, double north, double east, const std::function<qint16(int, int)>& feet)
    {
        const int rows = int(std::lround((north - south) * 120));
        const int cols = int(std::lround((east - west) * 120));
        std::vector<qint16> cells(std::size_t(rows) * cols);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                cells[std::size_t(r) * cols + c] = feet(r, c);
            }
        }
        TerrainService service(dir().path());
        test::writeTerrainFile(service.databasePath(), {south, west, north, east, rows, cols, 30.0}, test::terrainBlob(cells));
        return runTask(service.getProvider());
    }
};

TEST_F(TerrainMeshBuilderTest, TheBoxIsTheTrackPlusTwoMilesCutAtTheGridAndCapped)
{
    const auto provider = grid(39.0, -105.0, 41.0, -103.0, [](int r, int c) { return qint16(5000 + r + c); });
    ASSERT_NE(provider, nullptr);
    struct Case {
        const char* name;
        std::vector<ReplayProjection::RawPoint> track;
        int rows, cols;
        double north, west; // of vertex 0
    };
    const std::vector<Case> cases{
        // One point: +-2 NM, ceil(0.0665 x 120) = 8 samples a side.
        {"one point", {{40.0, -104.0, 8000, 0}}, 8, 8, 40.0 + kMeshMargin, -104.0 - kMeshMargin},
        // Off the northern edge: cut at 41.
        {"off the edge", {{40.9, -104.0, 8000, 0}, {41.3, -104.0, 8000, 1}}, 16, 8, 41.0, -104.0 - kMeshMargin},
        // 1.6 degrees each way: 200 samples, capped at 150.
        {"large", {{39.2, -104.8, 8000, 0}, {40.8, -103.2, 8000, 1}}, 150, 150, 40.8 + kMeshMargin, -104.8 - kMeshMargin},
    };
    for (const Case& c : cases) {
        const auto centroid = ReplayProjection::trackCentroid(c.track);
        const auto mesh = TerrainMeshBuilder::buildMeshData(c.track, provider.get(), nullptr, centroid.latitude, centroid.longitude);
        ASSERT_TRUE(mesh.has_value()) << c.name;
        EXPECT_EQ(mesh->rows, c.rows) << c.name;
        EXPECT_EQ(mesh->cols, c.cols) << c.name;
        EXPECT_EQ(mesh->vertices.size(), std::size_t(c.rows * c.cols));
        EXPECT_EQ(mesh->colors.size(), mesh->vertices.size());
        EXPECT_EQ(mesh->indices.size(), std::size_t((c.rows - 1) * (c.cols - 1) * 6));
        const QVector3D corner = ReplayProjection::geoToLocal(c.north, c.west, 0, centroid.latitude, centroid.longitude);
        EXPECT_NEAR(mesh->vertices[0].x(), corner.x(), 0.05) << c.name;
        EXPECT_NEAR(mesh->vertices[0].z(), corner.z(), 0.05) << c.name;
        EXPECT_GT(mesh->vertices[0].y(), 5000 * 0.3048 * 2 - 1) << c.name;
    }
    // The first cell's two triangles.
    const auto mesh = TerrainMeshBuilder::buildMeshData({{40.0, -104.0, 0, 0}}, provider.get(), nullptr, 40.0, -104.0);
    EXPECT_EQ(std::vector<quint32>(mesh->indices.begin(), mesh->indices.begin() + 6), (std::vector<quint32>{0, 1, 8, 1, 9, 8}));

    // Nothing to build: no provider, no points, a track beyond the grid.
    EXPECT_FALSE(TerrainMeshBuilder::buildMeshData({{40.0, -104.0, 0, 0}}, nullptr, nullptr, 40, -104));
    EXPECT_FALSE(TerrainMeshBuilder::buildMeshData({}, provider.get(), nullptr, 40, -104));
    EXPECT_FALSE(TerrainMeshBuilder::buildMeshData({{45.0, -104.0, 0, 0}}, provider.get(), nullptr, 45, -104));
}

TEST_F(TerrainMeshBuilderTest, FlatGroundTakesTheLowestRampColourInFullSunAndNoDataSitsAtSeaLevel)
{
    const auto flat = grid(39.0, -105.0, 40.0, -104.0, [](int, int) { return qint16(1200); });
    const auto mesh = TerrainMeshBuilder::buildMeshData({{39.5, -104.5, 3000, 0}}, flat.get(), nullptr, 39.5, -104.5);
    ASSERT_TRUE(mesh);
    // (60, 140, 50) x (0.5 + 0.7 x 0.7071) = (60, 139, 50).
    for (const QRgb c : mesh->colors) {
        ASSERT_EQ(c, qRgb(60, 139, 50));
    }

    // The western half holds no data: 0 ft, and part of the colour range.
    const auto holes = grid(39.0, -105.0, 40.0, -104.0, [](int, int c) { return c < 60 ? TerrainDataProvider::kNoData : qint16(4000); });
    const auto split = TerrainMeshBuilder::buildMeshData({{39.5, -104.5, 3000, 0}}, holes.get(), nullptr, 39.5, -104.5);
    ASSERT_TRUE(split);
    EXPECT_EQ(split->vertices.front().y(), 0.0f);
    EXPECT_NEAR(split->vertices.back().y(), 4000 * 0.3048 * 2, 0.01);
    EXPECT_EQ(TerrainMeshBuilder::elevationColor(0, 4000, 4000), qRgb(240, 220, 230));
    EXPECT_EQ(TerrainMeshBuilder::elevationColor(0, 4000, 1600), qRgb(100, 110, 70));
    EXPECT_EQ(TerrainMeshBuilder::elevationColor(0, 4000, 3000), qRgb(160, 70, 50));
}

TEST_F(TerrainMeshBuilderTest, ImageryColoursTheVerticesItCoversAndTheRampTheRest)
{
    // Imagery only for the tile under the track's point; a 404 for every other.
    test::FakeHttpServer server;
    server.start();
    const int column = SatelliteTileService::lngToTileX(-104.5), row = SatelliteTileService::latToTileY(39.5);
    const QString path = QStringLiteral("/tile/12/%1/%2").arg(row).arg(column);
    server.on("GET", path, test::FakeHttpServer::Response::text(test::solidTilePng(QColor(200, 100, 0))));
    ManualClock clock;
    SatelliteTileService imagery(clock, server.baseUrl() + QStringLiteral("/tile/{z}/{y}/{x}"));
    runTask(imagery.fetchTilesForBounds(39.5 - kMeshMargin, 39.5 + kMeshMargin, -104.5 - kMeshMargin, -104.5 + kMeshMargin));
    server.waitUntilQuiet();
    ASSERT_EQ(imagery.tiles().size(), 1);

    const auto flat = grid(39.0, -105.0, 40.0, -104.0, [](int, int) { return qint16(1200); });
    const auto mesh = TerrainMeshBuilder::buildMeshData({{39.5, -104.5, 3000, 0}}, flat.get(), &imagery, 39.5, -104.5);
    ASSERT_TRUE(mesh);
    int imageryColoured = 0, rampColoured = 0;
    for (const QRgb c : mesh->colors) {
        // 200, 100, 0 in full sun (x 0.995) or the ramp's lowest green.
        if (c == qRgb(199, 99, 0)) {
            ++imageryColoured;
        } else if (c == qRgb(60, 139, 50)) {
            ++rampColoured;
        }
    }
    EXPECT_GT(imageryColoured, 0);
    EXPECT_EQ(imageryColoured + rampColoured, int(mesh->colors.size()));
}

} // namespace
} // namespace qm
