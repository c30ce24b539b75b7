#include "platform/map/image_overlay_layer.h"
#include "platform/map/map_view.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_layer.h"
#include "platform/map/tile_loader.h"
#include "platform/map/tile_network.h"
#include "platform/map/tile_range.h"
#include "support/run_task.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(TileLayerTest, BuildsTemplateAndWmsAddresses)
{
    EXPECT_EQ(TileLayer::expandTemplate(QStringLiteral("https://t.example/{z}/{x}/{y}.png"), {5, 7, 9}).toString(),
        QStringLiteral("https://t.example/5/7/9.png"));
    EXPECT_EQ(TileLayer::expandTemplate(QStringLiteral("https://t.example/{z}/{x}/{-y}.png"), {3, 2, 1}).toString(),
        QStringLiteral("https://t.example/3/2/6.png")) << "TMS rows count from the south";

    WmsOptions wms;
    wms.baseUrl = QStringLiteral("https://api.example/api/v1/wms-tiles/rain?");
    wms.layers = {QStringLiteral("rain_0900")};
    const QUrl url = TileLayer::wmsTileUrl(wms, {1, 0, 0});
    EXPECT_TRUE(url.toString().startsWith(QStringLiteral("https://api.example/api/v1/wms-tiles/rain?SERVICE=WMS&")));
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("REQUEST")), QStringLiteral("GetMap"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("VERSION")), QStringLiteral("1.3.0"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("LAYERS")), QStringLiteral("rain_0900"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("CRS")), QStringLiteral("EPSG:3857"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("TRANSPARENT")), QStringLiteral("TRUE"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("FORMAT"), QUrl::FullyDecoded), QStringLiteral("image/png"));
    // The north-west quarter of the world, in metres, easting first.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("BBOX"), QUrl::FullyDecoded),
        QStringLiteral("-20037508.342789,0.000000,0.000000,20037508.342789"));
    wms.baseUrl = QStringLiteral("https://api.example/wms?token=a");
    EXPECT_TRUE(TileLayer::wmsTileUrl(wms, {1, 0, 0}).toString().startsWith(QStringLiteral("https://api.example/wms?token=a&SERVICE=WMS")));
}

TEST(TileLayerTest, ChoosesTheLevelItFetches)
{
    TileLayerOptions options;
    options.minNativeZoom = 5;
    options.maxNativeZoom = 11;
    auto chart = TileLayer::fromProvider(QStringLiteral("chart"), nullptr, options);
    EXPECT_EQ(chart->fetchZoom(8.4), 8);
    EXPECT_EQ(chart->fetchZoom(8.6), 9);
    EXPECT_EQ(chart->fetchZoom(14), 11) << "scaled up beyond the last level";
    EXPECT_EQ(chart->fetchZoom(3), 5);
    options.lowestFetchZoom = 10;
    EXPECT_EQ(TileLayer::fromProvider(QStringLiteral("chart"), nullptr, options)->fetchZoom(6), 10) << "scaled down instead";
    options.fixedFetchZoom = 5;
    EXPECT_EQ(TileLayer::fromProvider(QStringLiteral("chart_bg"), nullptr, options)->fetchZoom(9.7), 5);

    // Never thousands of tiles: zoomed far out, a coarser level stands in.
    options = {};
    options.lowestFetchZoom = 12;
    auto fine = TileLayer::fromProvider(QStringLiteral("chart"), nullptr, options);
    const MapCamera camera({39, -98}, 4, 0, QSizeF(1920, 1080));
    const auto range = TileRange::visible(*fine, camera);
    EXPECT_LE(range.count(), TileRange::maxTilesPerLayer);
    EXPECT_LT(range.z, 12);
    // A margin widens the range but never changes its level.
    EXPECT_EQ(TileRange::visible(*fine, camera, 20).z, range.z);
}

TEST(TileImageCacheTest, DropsTheLeastRecentlyUsedBeyondItsBudget)
{
    QImage tile(64, 64, QImage::Format_RGB32); // 16 KiB
    TileImageCache cache(3 * (tile.sizeInBytes() + 64));
    const int source = cache.sourceId(QStringLiteral("layer"));
    EXPECT_EQ(cache.sourceId(QStringLiteral("layer")), source);
    EXPECT_NE(cache.sourceId(QStringLiteral("other")), source);
    cache.insert({source, 1, 0, 0}, tile);
    cache.insert({source, 1, 1, 0}, tile);
    cache.insert({source, 1, 0, 1}, tile);
    ASSERT_NE(cache.find({source, 1, 0, 0}), nullptr); // now the most recent
    cache.insert({source, 1, 1, 1}, tile);
    EXPECT_EQ(cache.count(), 3);
    EXPECT_TRUE(cache.contains({source, 1, 0, 0}));
    EXPECT_FALSE(cache.contains({source, 1, 1, 0})) << "the least recently used went";
    cache.insert({source, 2, 0, 0}, QImage()); // an empty tile costs little
    EXPECT_TRUE(cache.find({source, 2, 0, 0})->isNull());
    cache.removeSource(source);
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(cache.bytes(), 0);
}

TEST(TileImageCacheTest, ASourceRevisionChangesOnlyWithItsOwnTiles)
{
    QImage tile(64, 64, QImage::Format_RGB32);
    TileImageCache cache(2 * (tile.sizeInBytes() + 64));
    const int base = cache.sourceId(QStringLiteral("base"));
    const int chart = cache.sourceId(QStringLiteral("chart"));
    cache.insert({base, 1, 0, 0}, tile);
    const quint64 baseBefore = cache.revision(base);
    const quint64 chartBefore = cache.revision(chart);
    cache.find({base, 1, 0, 0});
    EXPECT_EQ(cache.revision(base), baseBefore) << "looking is no change";
    cache.insert({chart, 1, 0, 0}, tile);
    EXPECT_EQ(cache.revision(base), baseBefore) << "another source's tile";
    EXPECT_NE(cache.revision(chart), chartBefore);
    const quint64 chartAfter = cache.revision(chart);
    cache.insert({chart, 1, 1, 0}, tile); // over budget: the base tile, least recently used, goes
    EXPECT_FALSE(cache.contains({base, 1, 0, 0}));
    EXPECT_NE(cache.revision(base), baseBefore) << "a dropped tile changes its source";
    EXPECT_NE(cache.revision(chart), chartAfter);
    const quint64 baseNow = cache.revision(base);
    cache.removeSource(chart);
    EXPECT_EQ(cache.revision(base), baseNow);
    cache.clear();
    EXPECT_NE(cache.revision(base), baseNow);
}

TEST(ImageOverlayLayerTest, PlacesThePictureByThreeCorners)
{
    TileNetwork network;
    TileImageCache cache;
    MapOptions options;
    options.initialCenter = {45, -100};
    options.initialZoom = 8;
    MapView view(options, nullptr, network, cache, Clock::system());
    view.resize(400, 400);
    view.show();
    ASSERT_TRUE(test::waitUntil([&] { return view.isReady(); }));
    const QColor red(220, 20, 20);
    QImage plate(200, 100, QImage::Format_RGB32);
    plate.fill(red);
    // Turned a quarter: the image's top edge runs north along -100.5, its left edge east.
    const LatLng topLeft{44.8, -100.5};
    const LatLng bottomLeft{44.8, -100.2};
    const LatLng bottomRight{45.3, -100.2};
    view.setLayers({std::make_shared<ImageOverlayLayer>(QStringLiteral("plate"), plate, topLeft, bottomLeft, bottomRight)});
    const QImage frame = view.grab().toImage();
    const MapCamera camera = *view.camera();
    const QPointF inside = camera.latLngToScreen({45.05, -100.35});
    EXPECT_EQ(frame.pixelColor(inside.toPoint()), red);
    const QPointF outside = camera.latLngToScreen({45.05, -99.9});
    EXPECT_NE(frame.pixelColor(outside.toPoint()), red);
    const QPointF beyondTop = camera.latLngToScreen({45.4, -100.35});
    EXPECT_NE(frame.pixelColor(beyondTop.toPoint()), red);
}

} // namespace
} // namespace qm
