#include "presentation/weather_overlays/weather_overlay_layer.h"

#include "data/auth/authenticated_http_client.h"
#include "data/weather_tiles/authenticated_wms_tile_provider.h"
#include "domain/weather/weather_overlay_registry.h"
#include "platform/map/tile_image_cache.h"
#include "presentation/weather_overlays/weather_overlay_legend.h"
#include "support/fake_http_server.h"
#include "support/run_task.h"

#include <QBuffer>
#include <QImage>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::FakeHttpServer;

class WeatherOverlayLayerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.start()); }
    void TearDown() override { m_server.waitUntilQuiet(); }

    WeatherOverlayLayer layerOf(const QString& id, int offset, double opacity = 0.7)
    {
        return WeatherOverlayLayer{*registry().byId(id), offset, opacity, {}, &m_provider};
    }

    ManualClock m_clock;
    FakeHttpServer m_server;
    AuthenticatedHttpClient m_tokens{m_clock};
    AuthenticatedWmsTileProvider m_provider{AuthenticatedWmsTileProvider::headersOf(m_tokens), nullptr, m_clock};
    WeatherOverlayRegistry registry() const { return WeatherOverlayRegistry(m_server.baseUrl()); }
};

TEST_F(WeatherOverlayLayerTest, ForecastStepsAreLayersOfTheirOwnAndVanishPastTheLadder)
{
    const struct {
        const char* id;
        int offset;
        const char* key;
    } cases[] = {
        {"rain", 0, "weather_overlay_rain_refd_0000"},
        {"rain", 30, "weather_overlay_rain_refd_0030"},
        {"rain", 45, "weather_overlay_rain_refd_0030"},
        {"rain", 1080, "weather_overlay_rain_refd_1080"},
        {"rain", 1081, ""},
        {"echo_tops", 4000, "weather_overlay_echo_tops_nexrad-eet-900913-conus"},
        {"cloud_bases", 0, ""},
        {"visibility", 60, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " at " << c.offset);
        const WeatherOverlayLayer view = layerOf(QString::fromLatin1(c.id), c.offset);
        EXPECT_EQ(view.key(), QString::fromLatin1(c.key));
        const auto layer = view.build();
        EXPECT_EQ(layer != nullptr, QByteArray(c.key).size() > 0);
        if (layer) {
            EXPECT_EQ(layer->key(), QString::fromLatin1(c.key));
            EXPECT_EQ(layer->options().maxRetries, 0);
            EXPECT_EQ(layer->options().minNativeZoom, 3);
        }
    }
    EXPECT_EQ(layerOf(QStringLiteral("rain"), 0, 1.4).build()->opacity(), 1.0);
    EXPECT_EQ(layerOf(QStringLiteral("rain"), 0, -0.2).build()->opacity(), 0.0);
    EXPECT_EQ(layerOf(QStringLiteral("rain"), 0).build()->options().maxNativeZoom, 8);
}

TEST_F(WeatherOverlayLayerTest, TilesAreWmsGetMapRequestsOfTheForecastStep)
{
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    m_server.on("GET", QStringLiteral("/api/v1/wms-tiles/rain"), FakeHttpServer::Response::text(png));
    const auto layer = layerOf(QStringLiteral("rain"), 45).build();
    ASSERT_TRUE(layer && layer->provider());
    EXPECT_FALSE(test::runTask(layer->provider()->loadTile({6, 13, 24})).isNull());
    const auto requests = m_server.requestsTo(QStringLiteral("/api/v1/wms-tiles/rain"));
    ASSERT_EQ(requests.size(), 1u);
    const QUrlQuery query(requests[0].url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("SERVICE")), QStringLiteral("WMS"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("REQUEST")), QStringLiteral("GetMap"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("VERSION")), QStringLiteral("1.3.0"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("CRS")), QStringLiteral("EPSG:3857"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("LAYERS")), QStringLiteral("refd_0030"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("FORMAT")), QStringLiteral("image/png"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("TRANSPARENT")), QStringLiteral("TRUE"));
}

TEST_F(WeatherOverlayLayerTest, LegendsDrawCellsOrARampWithLabelsAndCaption)
{
    WeatherOverlayLegend rain(*registry().byId(QStringLiteral("rain")));
    EXPECT_EQ(rain.objectName(), QStringLiteral("key_overlay_legend_rain"));
    EXPECT_EQ(rain.cellCount(), 6);
    EXPECT_EQ(rain.labels(), (QStringList{"5", "20", "35", "45", "55", "65+"}));
    EXPECT_EQ(rain.caption(), QStringLiteral("dBZ"));
    rain.resize(240, rain.sizeHint().height());
    const QImage picture = rain.grab().toImage();
    // Six equal cells: the first and last colours at either end of the bar.
    EXPECT_EQ(picture.pixelColor(5, 4), QColor::fromRgba(0xFF00E676));
    EXPECT_EQ(picture.pixelColor(235, 4), QColor::fromRgba(0xFFD500F9));
    EXPECT_EQ(picture.pixelColor(60, 4), QColor::fromRgba(0xFF00B0FF));

    WeatherOverlayLegend visibility(*registry().byId(QStringLiteral("visibility")));
    EXPECT_TRUE(visibility.isGradient());
    EXPECT_EQ(visibility.cellCount(), 0);
    EXPECT_EQ(visibility.labels().front(), QStringLiteral("LIFR <1"));
    EXPECT_EQ(visibility.labels().back(), QStringLiteral("VFR 5+"));
    EXPECT_EQ(visibility.caption(), QStringLiteral("visibility (flight category)"));
    const QGradientStops stops = visibility.gradientStops();
    ASSERT_EQ(stops.size(), 4);
    EXPECT_DOUBLE_EQ(stops[1].first, 1.0 / 3);
    EXPECT_EQ(stops[3].second, QColor::fromRgba(0xFF00E676));
}

TEST(WeatherOverlayImageCache, TheEntryLimitFollowsTheOverlaysAndTheByteBudgetStays)
{
    TileImageCache cache(1024LL * 1024 * 1024);
    applyWeatherOverlayImageCacheHeadroom(cache, 1);
    EXPECT_EQ(cache.maxEntries(), 1256);
    QImage tile(4, 4, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < 1300; ++i) {
        cache.insert({1, 10, i, 0}, tile);
    }
    EXPECT_EQ(cache.count(), 1256);
    EXPECT_FALSE(cache.contains({1, 10, 0, 0}));   // the least recently used went
    EXPECT_TRUE(cache.contains({1, 10, 1299, 0}));
    applyWeatherOverlayImageCacheHeadroom(cache, 0);
    EXPECT_EQ(cache.count(), 1000);
    EXPECT_EQ(cache.maxBytes(), 1024LL * 1024 * 1024);
}

} // namespace
} // namespace qm
