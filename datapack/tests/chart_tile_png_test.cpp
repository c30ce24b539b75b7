#include "chart_tile_png.h"

#include "core/database/database.h"
#include "data/charts/mbtiles_provider.h"
#include "support/run_task.h"

#include "gui_application.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::datapack;

namespace {

QImage plainTile(QColor colour)
{
    QImage image(256, 256, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

QImage busyTile()
{
    QImage image(256, 256, QImage::Format_RGB888);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixel(x, y, qRgb(random.bounded(256), random.bounded(256), random.bounded(256)));
        }
    }
    return image;
}

} // namespace

// Open land or sea drawn as one colour compresses below the size at which chart readers take a
// tile for a placeholder; the application then drew whatever lay beneath in its place.
TEST(ChartTilePngTest, EveryTileIsAtLeastThePlaceholderSizeAndDecodesToItsPixels)
{
    qm::datapack::test::ensureGuiApplication();
    const struct {
        const char* name;
        QImage image;
    } cases[] = {{"land", plainTile(QColor(0xF0, 0xEE, 0xE6))}, {"sea", plainTile(QColor(0xAA, 0xCC, 0xE4))}, {"busy", busyTile()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = ChartTilePng::encode(c.image);
        EXPECT_GE(bytes.size(), ChartTilePng::kPlaceholderBytes);
        QImage decoded;
        ASSERT_TRUE(decoded.loadFromData(bytes, "PNG"));
        EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB888), c.image);
    }
    // Only what is too short grows.
    EXPECT_LT(ChartTilePng::encode(plainTile(Qt::white)).size(), ChartTilePng::kPlaceholderBytes + 20);
}

// The plain tile as the application meets it: stored in an MBTiles file and read by the
// application's reader, it is the tile, not a transparent placeholder.
TEST(ChartTilePngTest, APlainTileReadsBackThroughTheApplicationsChartReader)
{
    qm::datapack::test::ensureGuiApplication();
    QTemporaryDir dir;
    const QString path = dir.filePath("plain.mbtiles");
    {
        std::unique_ptr<Database> db = Database::open(path);
        db->executeScript("CREATE TABLE metadata (name TEXT, value TEXT);"
                          "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB);"
                          "INSERT INTO metadata VALUES ('format', 'png'), ('minzoom', '4'), ('maxzoom', '11');");
        // Row 0 of zoom 4 in TMS numbering is the map view's row 15.
        db->execute("INSERT INTO tiles VALUES (4, 2, 0, ?)", {ChartTilePng::encode(plainTile(QColor(0xF0, 0xEE, 0xE6)))});
    }
    auto reader = std::make_shared<MBTilesTileProvider>(path);
    qm::test::runTask(reader->initialize());
    const QImage tile = qm::test::runTask(reader->loadTile(TileCoordinates{4, 2, 15}));
    ASSERT_FALSE(tile.isNull());
    EXPECT_EQ(QColor(tile.pixel(128, 128)), QColor(0xF0, 0xEE, 0xE6));
}
