/*
 * Checks how terrain samples become coloured map tiles, first through the static renderPixels on
 * hand-made samples, then through TerrainTileProvider on a grid file. Without an altitude the tile
 * is a hillshade; with one, it is coloured by how near the terrain comes to that altitude. The
 * second group covers the path from tile coordinates through grid and cache to a QImage, with the
 * altitude band as part of the request. Each of its tests gets a newly loaded flat grid, so a
 * single colour tells which mode and band made the tile.
 */
#include "data/terrain/terrain_tile_provider.h"

#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/terrain_fixture.h"

#include <gtest/gtest.h>

#include <QColor>

#include <array>

namespace qm {
namespace {

using test::runTask;
using Rgba = std::array<int, 4>;

// Pixels are four bytes, red, green, blue, alpha, in rows of 256. Pixel (44, 40) thus starts at
// (40 × 256 + 44) × 4 = 41136. The bytes are read as unsigned because 181 would come out negative
// from a signed char. Nothing checks the range: px and py must lie in 0…255.
Rgba pixelAt(const QByteArray& pixels, int px, int py)
{
    const auto* p = reinterpret_cast<const unsigned char*>(pixels.constData()) + (py * 256 + px) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// The samples are 64 rows of 64, row by row, and each is drawn as a 4 × 4 block, which gives 64 ×
// 4 = 256 pixels a side. Leaving out the altitude selects the hillshade.
TileRenderParams params(std::vector<qint16> samples, std::optional<int> altitudeFt = std::nullopt)
{
    return {std::move(samples), 64, 4, altitudeFt};
}

constexpr Rgba kTransparent{0, 0, 0, 0};
// The shade of level ground. QImage::pixelColor returns the same four numbers further down, so the
// colours are not premultiplied by alpha.
constexpr Rgba kFlat{181, 173, 159, 100};
constexpr Rgba kRed{220, 38, 38, 128};
constexpr Rgba kAmber{234, 179, 8, 128};

TEST(TerrainTileRenderTest, FlatTerrainIsShadedEvenly)
{
    const QByteArray pixels = TerrainTileProvider::renderPixels(params(std::vector<qint16>(4096, 2500)));
    // 256 × 256 pixels of four bytes make the 262144 checked next.
    ASSERT_EQ(pixels.size(), 262144);
    // Steps of 15 run from 0 to exactly 255, so both edges are tested, and since 15 is odd they
    // also land on each of the four offsets inside a block.
    for (int py = 0; py < 256; py += 15) {
        for (int px = 0; px < 256; px += 15) {
            ASSERT_EQ(pixelAt(pixels, px, py), kFlat) << px << "," << py;
        }
    }
}

TEST(TerrainTileRenderTest, HillshadeLightsFromTheNorthWest)
{
    // Each sample's shade comes from its neighbours' difference: 800 ft across two samples in the
    // interior, 400 ft at the edge, where the missing neighbour is the sample itself.
    const auto shaded = [](auto elevation) {
        // The steepest ramps run from 1000 to 26200 and from 30000 down to 4800. They fit in 16
        // bits and stay clear of the no-data value, which would flatten the slope.
        std::vector<qint16> samples(4096);
        for (int i = 0; i < 64; ++i) {
            for (int j = 0; j < 64; ++j) {
                samples[i * 64 + j] = static_cast<qint16>(elevation(i, j));
            }
        }
        return TerrainTileProvider::renderPixels(params(samples));
    };
    const QByteArray risingEast = shaded([](int, int j) { return 1000 + 400 * j; });
    // Pixel 40 belongs to sample 10, an interior one. Steeper is not simply brighter: red is 181
    // on level ground, 191 on the half slope at the edge and 173 on the full slope here.
    EXPECT_EQ(pixelAt(risingEast, 4 * 10, 4 * 10), (Rgba{173, 165, 151, 100}));
    EXPECT_EQ(pixelAt(risingEast, 0, 4 * 10), (Rgba{191, 182, 167, 100}));
    EXPECT_EQ(pixelAt(risingEast, 255, 4 * 10), (Rgba{191, 182, 167, 100}));
    // Facing away from the light: the shade is clamped at 0, the darkest grey.
    const QByteArray risingWest = shaded([](int, int j) { return 30000 - 400 * j; });
    EXPECT_EQ(pixelAt(risingWest, 4 * 10, 4 * 10), (Rgba{63, 60, 55, 100}));
    const QByteArray risingSouth = shaded([](int i, int) { return 1000 + 400 * i; });
    // Gives the same colour as ground rising east, because light from the north-west strikes
    // north-facing and west-facing slopes equally.
    EXPECT_EQ(pixelAt(risingSouth, 4 * 10, 4 * 10), (Rgba{173, 165, 151, 100}));
    const QByteArray risingNorth = shaded([](int i, int) { return 30000 - 400 * i; });
    EXPECT_EQ(pixelAt(risingNorth, 4 * 10, 4 * 10), (Rgba{63, 60, 55, 100}));
}

TEST(TerrainTileRenderTest, NoDataIsTransparentAndNeverAFalseSlope)
{
    std::vector<qint16> samples(4096, 3000);
    // Sample (10, 10) fills pixels 40…43 in both directions, the block that the loops below visit.
    samples[10 * 64 + 10] = TerrainDataProvider::kNoData;
    const QByteArray pixels = TerrainTileProvider::renderPixels(params(samples));
    for (int dy = 0; dy < 4; ++dy) {
        for (int dx = 0; dx < 4; ++dx) {
            EXPECT_EQ(pixelAt(pixels, 40 + dx, 40 + dy), kTransparent);
        }
    }
    // Its neighbours read it as their own height: flat, not a 3,500 ft cliff.
    EXPECT_EQ(pixelAt(pixels, 44, 40), kFlat);
    EXPECT_EQ(pixelAt(pixels, 36, 40), kFlat);
    EXPECT_EQ(pixelAt(pixels, 40, 36), kFlat);
    EXPECT_EQ(pixelAt(pixels, 40, 44), kFlat);
}

TEST(TerrainTileRenderTest, AwarenessColoursAgainstTheBand)
{
    // Sample (i, j) fills pixel rows 4i…4i+3 and columns 4j…4j+3.
    const struct {
        qint16 feet;
        Rgba colour;
    } cases[] = {
        {6000, kRed}, {4900, kRed}, {4899, kAmber}, {4000, kAmber}, {3999, kTransparent}, {TerrainDataProvider::kNoData, kTransparent},
    };
    // The background of 0 ft lies 5,000 ft under the altitude and is therefore transparent, so
    // colour can come from the planted samples alone.
    std::vector<qint16> samples(4096, 0);
    for (int k = 0; k < 6; ++k) {
        // The samples are two rows and three columns apart, so no two blocks touch. For k = 2 the
        // sample is (5, 8), drawn in pixel rows 20…23 and columns 32…35.
        samples[(2 * k + 1) * 64 + (3 * k + 2)] = cases[k].feet;
    }
    // At 5,000 ft, red starts at 4,900, which is 100 ft below, and amber at 4,000, which is 1,000
    // ft below. The cases sit on both limits and one foot under them, so they fix the limits as
    // inclusive.
    const QByteArray pixels = TerrainTileProvider::renderPixels(params(samples, 5000));
    for (int k = 0; k < 6; ++k) {
        const int i = 2 * k + 1;
        const int j = 3 * k + 2;
        // Walks both diagonals of the 4 × 4 block, which takes in its four corners and its centre.
        for (int d = 0; d < 4; ++d) {
            EXPECT_EQ(pixelAt(pixels, 4 * j + d, 4 * i + d), cases[k].colour) << cases[k].feet;
            EXPECT_EQ(pixelAt(pixels, 4 * j + 3 - d, 4 * i + d), cases[k].colour) << cases[k].feet;
        }
        EXPECT_EQ(pixelAt(pixels, 4 * j - 1, 4 * i), kTransparent); // the sample to the left is 0 ft
    }
}

// A flat 3,000 ft grid over latitudes 30…50 and longitudes −120…−90 (10 arc-minute cells).
class TerrainTileProviderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString path = m_dir.filePath(QStringLiteral("terrain.db"));
        // 20 degrees over 120 rows and 30 degrees over 180 columns both give a sixth of a degree,
        // or 600 arc-seconds, so header and blob agree.
        test::writeTerrainFile(path, {30.0, -120.0, 50.0, -90.0, 120, 180, 600.0}, test::terrainBlob(std::vector<qint16>(120 * 180, 3000)));
        m_terrain = std::make_shared<TerrainDataProvider>();
        runTask(m_terrain->initialize(path));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on an
        // unloaded grid.
        ASSERT_TRUE(m_terrain->isLoaded());
    }

    // Zoom-9 tiles wholly inside the grid.
    static constexpr int kZ = 9;
    // Zoom 9 has 512 columns of 360 / 512 degrees, so column 100 starts at −180 + 70.31 = −109.69.
    // The cache test goes on to column 119 and row 200, still inside the grid.
    static constexpr int kX = 100;
    static constexpr int kY = 190;

    test::TempDir m_dir;
    std::shared_ptr<TerrainDataProvider> m_terrain;
};

TEST_F(TerrainTileProviderTest, TilesRenderOnceAndComeBackFromTheCache)
{
    TerrainTileProvider provider(m_terrain);
    const QImage image = runTask(provider.loadTile({kZ, kX, kY}));
    ASSERT_EQ(image.size(), QSize(256, 256));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(181, 173, 159, 100));
    EXPECT_EQ(image.pixelColor(255, 255), QColor(181, 173, 159, 100));
    EXPECT_EQ(provider.cachedTileCount(), 1);

    const auto first = runTask(provider.renderTilePixels(kZ, kX, kY, AltitudeBand{}));
    const auto again = runTask(provider.renderTilePixels(kZ, kX, kY, AltitudeBand{}));
    ASSERT_TRUE(first && again);
    // QByteArray copies share their buffer, so equal addresses mean the same bytes. Keeping the
    // first result alive rules out a second render that merely landed at the same address.
    EXPECT_EQ(first->constData(), again->constData()); // the cached bytes, not a second render
    EXPECT_EQ(provider.cachedTileCount(), 1);

    // Outside the grid: no terrain, a transparent 1 × 1 image, nothing cached.
    EXPECT_EQ(runTask(provider.renderTilePixels(kZ, 0, 0, AltitudeBand{})), std::nullopt);
    const QImage none = runTask(provider.loadTile({kZ, 0, 0}));
    ASSERT_EQ(none.size(), QSize(1, 1));
    EXPECT_EQ(none.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(provider.cachedTileCount(), 1);
}

TEST_F(TerrainTileProviderTest, BandChangesEmptyTheCacheAndChangeTheKey)
{
    TerrainTileProvider provider(m_terrain);
    EXPECT_EQ(provider.band(), AltitudeBand{});
    // Puts a tile in the cache, so that the count of 0 after the band change shows it was emptied.
    runTask(provider.loadTile({kZ, kX, kY}));
    const QString hillshadeKey = provider.cacheKey();

    // Altitudes go to the nearest 500 ft: 4760 / 500 = 9.52 gives 5,000, and 5249 / 500 = 10.498
    // gives 5,000 again. The result is true when the band changed, not whenever an altitude
    // arrives.
    EXPECT_TRUE(provider.updateAltitude(4760.0));
    EXPECT_EQ(provider.band().altitudeFt, 5000);
    EXPECT_EQ(provider.cachedTileCount(), 0);
    EXPECT_NE(provider.cacheKey(), hillshadeKey);
    EXPECT_FALSE(provider.updateAltitude(5249.0)); // still the 5,000 ft band
    // 3,000 ft terrain is 2,000 ft below: not coloured.
    const QImage clear = runTask(provider.loadTile({kZ, kX, kY}));
    EXPECT_EQ(clear.pixelColor(100, 100).alpha(), 0);
    EXPECT_EQ(provider.cachedTileCount(), 1);

    EXPECT_TRUE(provider.updateAltitude(3400.0)); // band 3,500: within 1,000 ft
    EXPECT_EQ(provider.cachedTileCount(), 0);
    EXPECT_EQ(runTask(provider.loadTile({kZ, kX, kY})).pixelColor(100, 100), QColor(234, 179, 8, 128));
    EXPECT_TRUE(provider.updateAltitude(3050.0)); // band 3,000: red
    EXPECT_EQ(runTask(provider.loadTile({kZ, kX, kY})).pixelColor(100, 100), QColor(220, 38, 38, 128));

    EXPECT_TRUE(provider.updateAltitude(std::nullopt)); // back to hillshade at once
    // The earlier key returns, so it depends on the band and not on how many changes came before.
    EXPECT_EQ(provider.cacheKey(), hillshadeKey);
    EXPECT_EQ(runTask(provider.loadTile({kZ, kX, kY})).pixelColor(100, 100), QColor(181, 173, 159, 100));
    EXPECT_FALSE(provider.updateAltitude(std::nullopt));

    provider.clearCache();
    EXPECT_EQ(provider.cachedTileCount(), 0);
}

TEST_F(TerrainTileProviderTest, ATileKeepsTheBandItWasAskedAt)
{
    TerrainTileProvider provider(m_terrain);
    // The band is captured here, before the altitude changes, and the image loaded later must
    // still be a hillshade.
    const TerrainTileImageProvider asked = provider.getImage({kZ, kX, kY});
    provider.updateAltitude(3000.0);
    EXPECT_EQ(asked.band(), AltitudeBand{});
    EXPECT_EQ(runTask(asked.loadAsync()).pixelColor(10, 10), QColor(181, 173, 159, 100));

    EXPECT_EQ(provider.getImage({kZ, kX, kY}), provider.getImage({kZ, kX, kY}));
    // Equal requests must hash alike, or a hash container would miss an image it already holds.
    EXPECT_EQ(qHash(provider.getImage({kZ, kX, kY})), qHash(provider.getImage({kZ, kX, kY})));
    // Same tile, different band: the band takes part in equality, just as the coordinates do in
    // the next check.
    EXPECT_FALSE(asked == provider.getImage({kZ, kX, kY}));
    EXPECT_FALSE(provider.getImage({kZ, kX, kY}) == provider.getImage({kZ, kX + 1, kY}));
}

TEST_F(TerrainTileProviderTest, TheCacheHoldsTheLast200Tiles)
{
    TerrainTileProvider provider(m_terrain);
    provider.updateAltitude(3000.0); // awareness colours: the quicker render
    const AltitudeBand band = provider.band();
    // Spreads tile k over 20 columns and as many rows as needed: 0 is the first tile, 199 is
    // column 119 of row 199, and 200 opens row 200.
    const auto render = [&](int k) { return runTask(provider.renderTilePixels(kZ, kX + k % 20, kY + k / 20, band)); };
    // Addresses stand for the identity of a render. The cache owns the bytes, so an address is
    // good while its tile stays cached.
    std::vector<const char*> rendered;
    for (int k = 0; k < 200; ++k) {
        rendered.push_back(render(k)->constData());
    }
    EXPECT_EQ(provider.cachedTileCount(), 200);
    EXPECT_EQ(render(0)->constData(), rendered[0]); // a hit makes tile 0 the newest
    EXPECT_EQ(render(1)->constData(), rendered[1]);
    // After the two hits the order from oldest to newest is 2, 3, …, 199, 0, 1, so tile 2 goes and
    // not tile 0, the first one rendered.
    render(200); // the 201st tile evicts the least recently used one: tile 2
    EXPECT_EQ(provider.cachedTileCount(), 200);
    EXPECT_EQ(render(0)->constData(), rendered[0]);
    EXPECT_EQ(render(1)->constData(), rendered[1]);
    EXPECT_EQ(render(3)->constData(), rendered[3]);
    // Tile 2 has to be asked for last, since rendering it again pushes out another tile: number 4
    // by now, because 0, 1 and 3 have just been used.
    const auto again = render(2);
    EXPECT_NE(again->constData(), rendered[2]); // rendered afresh
}

TEST_F(TerrainTileProviderTest, ARenderInFlightOutlivesItsProvider)
{
    auto provider = std::make_unique<TerrainTileProvider>(m_terrain);
    auto pending = provider->loadTile({kZ, kX, kY});
    // The task is already running here, so what it still needs must not belong to the destroyed
    // provider.
    provider.reset(); // the map tore the layer down while the worker was busy
    EXPECT_EQ(runTask(std::move(pending)).size(), QSize(256, 256));
}

TEST_F(TerrainTileProviderTest, AClosedGridGivesEmptyTiles)
{
    TerrainTileProvider provider(m_terrain);
    runTask(m_terrain->close());
    EXPECT_EQ(runTask(provider.loadTile({kZ, kX, kY})).size(), QSize(1, 1));
    // An empty answer is not cached, so a closed grid leaves no blank tiles behind.
    EXPECT_EQ(provider.cachedTileCount(), 0);
}

} // namespace
} // namespace qm
