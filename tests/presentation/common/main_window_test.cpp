#include "core/preferences/preferences_store.h"
#include "platform/map/map_view.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_network.h"
#include "presentation/common/app_router.h"
#include "presentation/common/main_window.h"
#include "presentation/common/route_page.h"
#include "support/fake_wake_lock.h"
#include "support/temp_dir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace qm {
namespace {

// The window shows the router's scaffold with the moving map screen in the map tab; a new "/map"
// query reaches the same screen.
TEST(MainWindowTest, ShowsTheMapScreenInTheMapTab)
{
    test::TempDir dir;
    PreferencesStore preferences(dir.filePath(QStringLiteral("prefs.json")));
    TileNetwork network;
    TileImageCache cache;
    test::FakeWakeLock wakeLock;
    Endpoints endpoints;
    endpoints.streetMapTiles = QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png");
    MainWindow window(MapScreenServices{network, cache, Clock::system(), preferences, endpoints, dir.path()}, wakeLock);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quillmarsh"));
    const MapView* map = window.findChild<MapView*>(QStringLiteral("map_view"));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(window.mapView(), map);
    EXPECT_TRUE(window.centralWidget()->isAncestorOf(window.router()));
    ASSERT_NE(window.router()->currentPage(), nullptr);
    EXPECT_EQ(window.router()->currentPage()->screen(), window.mapScreen());

    QSignalSpy planning(window.mapScreen(), &MapScreen::planningModeRequested);
    window.router()->go(QStringLiteral("/map?planningMode=true"));
    EXPECT_EQ(window.router()->currentPage()->screen(), window.mapScreen()) << "the tab keeps its screen";
    ASSERT_EQ(planning.count(), 1);
    EXPECT_TRUE(planning.front().front().toBool());
}

} // namespace
} // namespace qm
