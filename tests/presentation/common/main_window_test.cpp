#include "platform/map/map_view.h"
#include "platform/map/tile_layer.h"
#include "presentation/common/app_router.h"
#include "presentation/common/main_window.h"
#include "presentation/common/route_page.h"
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
    MainWindow window(endpoints);
    window.resize(800, 600);
    window.show();
    MapView* map = window.findChild<MapView*>(QStringLiteral("map_view"));
    ASSERT_NE(map, nullptr);
    // The map tab shows the map view inside the router's scaffold.
    EXPECT_EQ(window.centralWidget(), window.router());
    ASSERT_NE(window.router()->currentPage(), nullptr);
    EXPECT_EQ(window.router()->currentPage()->screen(), map);
    ASSERT_EQ(map->layers().size(), 1u) << "no chart installed: the street map only";
    ASSERT_TRUE(test::waitUntil([&] { return server.requests().size() >= 4; }));
    const auto& request = server.requests().front();
    EXPECT_TRUE(request.path.startsWith(QStringLiteral("/osm/6/"))) << request.path.toStdString();
    EXPECT_TRUE(request.header("user-agent").contains("com.quillmarsh.quillmarsh"));
}

} // namespace
} // namespace qm
