#include "data/terrain/terrain_data_provider.h"

#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/terrain_fixture.h"

#include "core/database/database.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qm {
namespace {

using test::runTask;

std::string loadError(const QString& path)
{
    TerrainDataProvider provider;
    try {
        runTask(provider.initialize(path));
    } catch (const TerrainLoadException& e) {
        EXPECT_FALSE(provider.isLoaded());
        return e.what();
    }
    return "<loaded>";
}

// 2 rows × 3 columns of one degree: latitudes 39…41, longitudes −105…−102.
const TerrainGridHeader kSmall{39.0, -105.0, 41.0, -102.0, 2, 3, 3600.0};
const std::vector<qint16> kSmallGrid{100, 200, 300, 400, -500, 600};

TEST(TerrainDataProviderTest, LoadFailuresSayWhy)
{
    test::TempDir dir;
    const QString shortBlob = dir.filePath(QStringLiteral("short.db"));
    test::writeTerrainFile(shortBlob, kSmall, test::terrainBlob(kSmallGrid).left(11));
    EXPECT_EQ(loadError(shortBlob), "Grid data size mismatch: expected 12, got 11");

    const QString noRow = dir.filePath(QStringLiteral("norow.db"));
    test::writeTerrainFile(noRow, kSmall, test::terrainBlob(kSmallGrid));
    Database::open(noRow)->execute(QStringLiteral("DELETE FROM elevation_grid"));
    EXPECT_EQ(loadError(noRow), "Terrain database has no elevation grid");

    const QString missing = dir.filePath(QStringLiteral("missing.db"));
    EXPECT_EQ(loadError(missing), ("Terrain database not found: " + missing).toStdString());

    // Headers that would make every index meaningless are refused instead of read.
    TerrainGridHeader zeroResolution = kSmall;
    zeroResolution.resolutionArcsec = 0.0;
    const QString badResolution = dir.filePath(QStringLiteral("res.db"));
    test::writeTerrainFile(badResolution, zeroResolution, test::terrainBlob(kSmallGrid));
    EXPECT_EQ(loadError(badResolution), "Terrain grid has invalid bounds or resolution");

    TerrainGridHeader negative = kSmall;
    negative.rows = -2;
    negative.cols = -3;
    const QString badDims = dir.filePath(QStringLiteral("dims.db"));
    test::writeTerrainFile(badDims, negative, test::terrainBlob(kSmallGrid));
    EXPECT_EQ(loadError(badDims), "Terrain grid has invalid dimensions: -2x-3");

    const QString garbage = dir.write(QStringLiteral("garbage.db"), QByteArray(4096, 'x'));
    EXPECT_NE(loadError(garbage), "<loaded>");
}

TEST(TerrainDataProviderTest, PointsFallInTheCellTheyTruncateTo)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("terrain.db"));
    test::writeTerrainFile(path, kSmall, test::terrainBlob(kSmallGrid));
    TerrainDataProvider provider;
    EXPECT_EQ(provider.getElevationAt({40.0, -104.0}), std::nullopt); // not loaded yet
    EXPECT_EQ(provider.header().resolutionArcsec, 30.0);
    runTask(provider.initialize(path));
    ASSERT_TRUE(provider.isLoaded());
    EXPECT_DOUBLE_EQ(provider.resolutionDeg(), 1.0);

    const struct {
        LatLng point;
        std::optional<int> feet;
    } cases[] = {
        {{41.0, -105.0}, 100},              // the north-west corner: row 0, column 0
        {{40.5, -103.5}, 200},
        {{40.0, -102.0}, std::nullopt},     // on lonMax: column 3 does not exist
        {{40.0, -102.5}, 600},              // on the row boundary: the southern row
        {{39.000001, -104.5}, 400},         // just inside latMin: the last row
        {{39.0, -104.5}, std::nullopt},     // exactly latMin: row 2 does not exist
        {{39.5, -103.5}, std::nullopt},     // the no-data cell
        {{41.0001, -104.0}, std::nullopt},  // north of the grid
        {{40.0, -105.0001}, std::nullopt},  // west of the grid
        {{std::numeric_limits<double>::quiet_NaN(), -104.0}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(provider.getElevationAt(c.point), c.feet) << c.point.latitude << "," << c.point.longitude;
    }

    runTask(provider.close());
    EXPECT_FALSE(provider.isLoaded());
    EXPECT_EQ(provider.getElevationAt({40.5, -103.5}), std::nullopt);
    EXPECT_EQ(provider.getElevationsForTile(1, 1, 0), std::nullopt);
}

TEST(TerrainDataProviderTest, TileSamplesOutsideTheGridAreNoData)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("terrain.db"));
    // 4 × 4 cells of one degree over latitudes 0…4 and longitudes 0…4.
    std::vector<qint16> grid(16);
    for (int i = 0; i < 16; ++i) {
        grid[i] = static_cast<qint16>(1000 + i);
    }
    grid[1 * 4 + 2] = TerrainDataProvider::kNoData;
    test::writeTerrainFile(path, {0.0, 0.0, 4.0, 4.0, 4, 4, 3600.0}, test::terrainBlob(grid));
    TerrainDataProvider provider;
    runTask(provider.initialize(path));

    // Tile 1/1/0 spans longitudes 0…180 and latitudes 0…85.05: its samples step 2.8125° east and
    // about 1.33° south, so only sample rows 61…63 and columns 0…1 land in the grid.
    const auto samples = provider.getElevationsForTile(1, 1, 0);
    ASSERT_TRUE(samples.has_value());
    ASSERT_EQ(samples->size(), 4096u);
    const auto at = [&](int i, int j) { return (*samples)[i * 64 + j]; };
    EXPECT_EQ(at(61, 0), 1000); // grid row 0, column 0
    EXPECT_EQ(at(61, 1), 1002); // grid row 0, column 2
    EXPECT_EQ(at(62, 0), 1004);
    EXPECT_EQ(at(62, 1), TerrainDataProvider::kNoData); // a no-data cell stays -500
    EXPECT_EQ(at(63, 0), 1008);
    EXPECT_EQ(at(63, 1), 1010);
    int inside = 0;
    for (int i = 0; i < 64; ++i) {
        for (int j = 0; j < 64; ++j) {
            inside += at(i, j) != TerrainDataProvider::kNoData;
        }
    }
    EXPECT_EQ(inside, 5);

    EXPECT_EQ(provider.getElevationsForTile(2, 0, 0), std::nullopt); // wholly west and north
    EXPECT_EQ(provider.getElevationsForTile(1, 0, 1), std::vector<qint16>(4096, TerrainDataProvider::kNoData)); // touches the corner only
}

TEST(TerrainDataProviderTest, LargeBlobsAreReadInSlicesWithoutSeams)
{
    // 640 × 2048 cells = 2.5 MiB: three slices, the second starting at byte 1,048,577. Every cell
    // holds its own value, so a slice read from a wrong offset shows.
    const qint64 rows = 640;
    const qint64 cols = 2048;
    std::vector<qint16> grid(static_cast<std::size_t>(rows * cols));
    const auto valueOf = [](qint64 cell) { return static_cast<qint16>((cell * 7919) % 60001 - 30000); };
    for (qint64 cell = 0; cell < rows * cols; ++cell) {
        grid[cell] = valueOf(cell) == TerrainDataProvider::kNoData ? 0 : valueOf(cell);
    }
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("terrain.db"));
    const double res = 36.0; // 0.01°
    test::writeTerrainFile(path, {45.0, -120.0, 45.0 + rows * 0.01, -120.0 + cols * 0.01, rows, cols, res}, test::terrainBlob(grid));
    TerrainDataProvider provider;
    runTask(provider.initialize(path));
    ASSERT_TRUE(provider.isLoaded());

    const auto elevationOfCell = [&](qint64 cell) {
        const qint64 r = cell / cols;
        const qint64 c = cell % cols;
        return provider.getElevationAt({provider.latMax() - (r + 0.5) * 0.01, -120.0 + (c + 0.5) * 0.01});
    };
    std::vector<qint64> cells = {0, 524287, 524288, 524289, 1048575, 1048576, rows * cols - 1};
    for (qint64 cell = 0; cell < rows * cols; cell += 4099) {
        cells.push_back(cell);
    }
    for (qint64 cell : cells) {
        EXPECT_EQ(elevationOfCell(cell), std::optional<int>(grid[cell])) << "cell " << cell;
    }
}

} // namespace
} // namespace qm
