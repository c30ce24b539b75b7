#include "core/preferences/preferences_store.h"
#include "platform/map/map_view.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_layer.h"
#include "platform/map/tile_network.h"
#include "presentation/common/app_router.h"
#include "presentation/common/main_window.h"
#include "presentation/common/route_page.h"
#include "support/fake_wake_lock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

QStringList mainWindowLayerKeys(const MapView& map)
{
    QStringList keys;
    for (const auto& layer : map.layers()) {
        keys << layer->key();
    }
    return keys;
}

// The window shows the router's scaffold with the map tab's map view, and the layers it is given;
// what they are is decided by its owner.
TEST(MainWindowTest, ShowsTheMapTabWithTheLayersItIsGiven)
{
    test::TempDir dir;
    PreferencesStore preferences(dir.filePath(QStringLiteral("prefs.json")));
    TileNetwork network;
    TileImageCache cache;
    test::FakeWakeLock wakeLock;
    MainWindow window(network, cache, preferences, wakeLock, Clock::system());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quillmarsh"));
    const MapView* map = window.findChild<MapView*>(QStringLiteral("map_view"));
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(window.centralWidget()->isAncestorOf(window.router()));
    ASSERT_NE(window.router()->currentPage(), nullptr);
    EXPECT_EQ(window.router()->currentPage()->screen(), map);
    EXPECT_TRUE(map->layers().empty());

    const QString tiles = QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png");
    window.setMapLayers({TileLayer::fromUrlTemplate(QStringLiteral("base"), tiles)});
    window.addMapLayer(TileLayer::fromUrlTemplate(QStringLiteral("chart_a"), tiles));
    window.addMapLayer(TileLayer::fromUrlTemplate(QStringLiteral("base"), tiles + QStringLiteral("?v=2")));
    EXPECT_EQ(mainWindowLayerKeys(*map), (QStringList{QStringLiteral("base"), QStringLiteral("chart_a")}))
        << "a layer with a known key replaces it in place";
}

} // namespace
} // namespace qm
