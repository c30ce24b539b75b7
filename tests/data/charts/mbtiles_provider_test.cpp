#include "core/database/database.h"
#include "data/charts/chart_tile_manager.h"
#include "data/charts/mbtiles_provider.h"
#include "support/data_dir_test.h"
#include "support/mbtiles_fixture.h"
#include "support/run_task.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::runTask;
using test::writeMbtiles;

// A small PNG padded with zeros to exactly `size` bytes (decoders stop at the image's end).
QByteArray paddedPng(const QColor& color, int size)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    EXPECT_LT(bytes.size(), size);
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
}

class MBTilesTest : public test::DataDirTest {
protected:
    QString chartPath(const QString& file) { return QDir(dir().mkdir(QStringLiteral("charts"))).filePath(file); }
};

TEST_F(MBTilesTest, ReadsTheFlippedRowAndDecodesOnlyFullSizedTiles)
{
    const QString path = chartPath(QStringLiteral("vfr_sectionals.mbtiles"));
    const QByteArray tile = paddedPng(Qt::red, 1000);
    writeMbtiles(path, {{3, 2, 6, tile}, {3, 5, 6, paddedPng(Qt::blue, 999)}, {3, 6, 6, QByteArray(1200, 'x')}},
        {{QStringLiteral("format"), QStringLiteral("png")}, {QStringLiteral("minzoom"), QStringLiteral("5")},
            {QStringLiteral("maxzoom"), QStringLiteral("eleven")}});
    const QByteArray before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();

    auto reader = std::make_shared<MBTilesTileProvider>(path);
    EXPECT_FALSE(reader->getTileData(3, 2, 1).has_value()) << "nothing before initialize";
    runTask(reader->initialize());
    EXPECT_EQ(reader->format(), QStringLiteral("png"));
    EXPECT_EQ(reader->minZoom(), 5);
    EXPECT_EQ(reader->maxZoom(), std::nullopt) << "not an integer";

    // Map row 1 at zoom 3 is TMS row 2^3 - 1 - 1 = 6.
    EXPECT_EQ(reader->getTileData(3, 2, 1), tile);
    EXPECT_FALSE(reader->getTileData(3, 2, 6).has_value());

    const QImage decoded = runTask(reader->getImage({3, 2, 1}).loadImage());
    EXPECT_EQ(decoded.size(), QSize(16, 16)) << "1000 bytes are decoded";
    EXPECT_EQ(decoded.pixelColor(4, 4), QColor(Qt::red));
    for (const TileCoordinates t : {TileCoordinates{3, 5, 1}, TileCoordinates{3, 6, 1}, TileCoordinates{3, 7, 1}}) {
        const QImage image = runTask(reader->getImage(t).loadImage());
        EXPECT_EQ(image.size(), QSize(1, 1)) << "short, undecodable and missing tiles are transparent: " << t.x;
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
        EXPECT_TRUE(runTask(reader->loadTile(t)).isNull()) << "the map view draws nothing there";
    }

    reader->close();
    reader->close();
    EXPECT_FALSE(reader->initialized());
    EXPECT_EQ(runTask(reader->getImage({3, 2, 1}).loadImage()).size(), QSize(1, 1)) << "a closed reader gives transparent tiles";
    const QByteArray after = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    EXPECT_EQ(before, after) << "the chart file is never written";
}

TEST_F(MBTilesTest, ImageSourcesOfTwoReadersOfOneFileDiffer)
{
    const QString path = chartPath(QStringLiteral("ifr_low.mbtiles"));
    writeMbtiles(path, {}, {});
    auto a = std::make_shared<MBTilesTileProvider>(path);
    auto b = std::make_shared<MBTilesTileProvider>(path);
    EXPECT_EQ(a->getImage({4, 1, 2}), a->getImage({4, 1, 2}));
    EXPECT_EQ(qHash(a->getImage({4, 1, 2})), qHash(a->getImage({4, 1, 2})));
    EXPECT_FALSE(a->getImage({4, 1, 2}) == b->getImage({4, 1, 2}));
    EXPECT_FALSE(a->getImage({4, 1, 2}) == a->getImage({4, 1, 3}));
    EXPECT_NE(a->cacheKey(), b->cacheKey());
}

TEST_F(MBTilesTest, MissingFilesDisableTheirCharts)
{
    writeMbtiles(chartPath(QStringLiteral("ifr_low.mbtiles")), {}, {});
    writeMbtiles(chartPath(QStringLiteral("vfr_sectionals.mbtiles")), {}, {});
    ChartTileManager manager(dir().path());
    const auto available = manager.getAvailableCharts();
    ASSERT_EQ(available.size(), 2u);
    EXPECT_EQ(available[0].id, QStringLiteral("vfr_sectionals")) << "catalogue order";
    EXPECT_EQ(available[1].id, QStringLiteral("ifr_low"));
    EXPECT_EQ(manager.chartsDirectory(), QDir(dir().path()).filePath(QStringLiteral("charts")));

    EXPECT_EQ(runTask(manager.getProvider(QStringLiteral("ifr_high"))), nullptr);
    const auto unknown = test::exceptionOf<std::invalid_argument>(manager.getProvider(QStringLiteral("wac")));
    ASSERT_TRUE(unknown.has_value());
    EXPECT_STREQ(unknown->what(), "Unknown chart type: wac");
    auto missing = std::make_shared<MBTilesTileProvider>(chartPath(QStringLiteral("nowhere.mbtiles")));
    const auto notFound = test::exceptionOf<MBTilesException>(missing->initialize());
    ASSERT_TRUE(notFound.has_value());
    EXPECT_EQ(notFound->message(), QStringLiteral("MBTiles file not found: ") + missing->path());
}

TEST_F(MBTilesTest, AskingAgainClosesTheFirstReaderAndDisposeClosesAll)
{
    const QString path = chartPath(QStringLiteral("vfr_sectionals.mbtiles"));
    const QByteArray tile = paddedPng(Qt::green, 1500);
    writeMbtiles(path, {{0, 0, 0, tile}}, {});
    ChartTileManager manager(dir().path());
    auto first = runTask(manager.getProvider(QStringLiteral("vfr_sectionals")));
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->initialized());
    const MBTilesImageProvider bound = first->getImage({0, 0, 0});
    auto second = runTask(manager.getProvider(QStringLiteral("vfr_sectionals")));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_FALSE(first->initialized());
    EXPECT_EQ(runTask(bound.loadImage()).size(), QSize(1, 1)) << "a tile bound to the closed reader is transparent";
    EXPECT_EQ(second->getTileData(0, 0, 0), tile);

    manager.dispose();
    EXPECT_FALSE(second->initialized());
    EXPECT_TRUE(manager.providers().isEmpty());
    // The file can now be replaced.
    EXPECT_TRUE(QFile::remove(path));
}

} // namespace
} // namespace qm
