#include "platform/map/map_view.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_layer.h"
#include "platform/map/tile_network.h"
#include "presentation/common/main_window.h"
#include "presentation/common/street_map_layer.h"
#include "support/app_data_dir_test.h"
#include "support/fake_http_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using MainWindowTest = test::AppDataDirTest;

TEST_F(MainWindowTest, ShowsTheStreetMapFromTheConfiguredTileServer)
{
    test::FakeHttpServer server;
    ASSERT_TRUE(server.start());
    Endpoints endpoints;
    endpoints.streetMapTiles = server.baseUrl() + QStringLiteral("/osm/{z}/{x}/{y}.png");
    TileNetwork network;
    TileImageCache cache;
    MainWindow window(network, cache);
    window.setMapLayers({streetMapLayer(endpoints)});
    window.resize(800, 600);
    window.show();
    MapView* map = window.findChild<MapView*>(QStringLiteral("map_view"));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(window.centralWidget(), map);
    ASSERT_EQ(map->layers().size(), 1u);
    ASSERT_TRUE(test::waitUntil([&] { return server.requests().size() >= 4; }));
    const auto& request = server.requests().front();
    EXPECT_TRUE(request.path.startsWith(QStringLiteral("/osm/6/"))) << request.path.toStdString();
    EXPECT_TRUE(request.header("user-agent").contains("com.quillmarsh.quillmarsh"));
}

} // namespace
} // namespace qm
