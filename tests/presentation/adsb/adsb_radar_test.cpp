#include "data/adsb/fisb_nexrad_decoder.h"
#include "data/adsb/gdl90_service.h"
#include "platform/map/map_camera.h"
#include "presentation/adsb/adsb_radar_bloc.h"
#include "presentation/adsb/adsb_radar_layer.h"
#include "support/receiver_fixture.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace qm {

using namespace test;

namespace {

FisbNexradFrame radarFrame(int blockNumber, std::uint8_t level, bool conus = false)
{
    auto block = FisbNexradDecoder::buildBlock(blockNumber, false, 0, conus);
    block->bins.fill(level);
    FisbNexradFrame frame;
    frame.isConus = conus;
    frame.blocks = {*block};
    return frame;
}

class AdsbRadarBlocTest : public ::testing::Test {
protected:
    AdsbRadarBlocTest() { QObject::connect(&bloc, &BlocBase::stateChanged, [this] { ++states; }); }

    void receive(const FisbNexradFrame& frame) { Q_EMIT receiver.fisBService().nexradStream(frame); }

    ManualClock clock;
    AnnouncementRecorder recorder;
    Gdl90Service receiver{clock, localReceiverOptions(recorder)};
    AdsbRadarBloc bloc{receiver, clock};
    int states = 0;
};

} // namespace

TEST_F(AdsbRadarBlocTest, BurstsWhileVisibleBecomeOneStateAfterHalfASecond)
{
    bloc.add(SetAdsbRadarLayerVisible{true});
    const int afterShow = states;
    for (int i = 0; i < 10; ++i) {
        receive(radarFrame(100'000 + i, 3));
        clock.advance(10);
    }
    EXPECT_EQ(states, afterShow);
    clock.advance(499 - 100);
    EXPECT_EQ(states, afterShow);
    clock.advance(1);
    EXPECT_EQ(states, afterShow + 1);
    EXPECT_EQ(bloc.state().blocks->size(), 10u);
    clock.advance(2'000);
    EXPECT_EQ(states, afterShow + 1);
}

TEST_F(AdsbRadarBlocTest, HiddenLayerStoresFramesAndShowsThemWhenTurnedOn)
{
    receive(radarFrame(100'000, 3));
    receive(radarFrame(100'001, 4));
    clock.advance(1'000);
    EXPECT_EQ(states, 0);
    bloc.add(SetAdsbRadarLayerVisible{true});
    EXPECT_EQ(states, 1);
    EXPECT_EQ(bloc.state().blocks->size(), 2u);
    // Clearing while hidden still publishes the empty picture with a higher revision.
    bloc.add(SetAdsbRadarLayerVisible{false});
    const int revision = bloc.state().revision;
    bloc.add(ClearAdsbRadar{});
    EXPECT_FALSE(bloc.state().hasBlocks());
    EXPECT_GT(bloc.state().revision, revision);
}

TEST_F(AdsbRadarBlocTest, AgePulseMovesOnlyWhenThereIsSomethingToShow)
{
    const qint64 start = clock.nowMs();
    bloc.add(SetAdsbRadarLayerVisible{true});
    const int shown = states;
    clock.advance(AdsbRadarBloc::kAgePulseMs);
    EXPECT_EQ(states, shown); // nothing stored, nothing listed
    receive(radarFrame(100'000, 3));
    clock.advance(AdsbRadarBloc::kCoalesceMs);
    const AdsbRadarState withBlock = bloc.state();
    clock.advance(AdsbRadarBloc::kAgePulseMs);
    EXPECT_EQ(bloc.state().revision, withBlock.revision);
    EXPECT_EQ(bloc.state().lastAgePulse, QDateTime::fromMSecsSinceEpoch(start + 2 * AdsbRadarBloc::kAgePulseMs, Qt::UTC));
}

TEST(AdsbRadarLayerTest, BlockPixelsAndSegments)
{
    std::array<std::uint8_t, 128> bins{};
    bins[33] = 5;
    bins[0] = 1;  // not drawn
    bins[127] = 9; // no such level
    const auto pixels = AdsbRadarLayer::blockPixels(bins);
    const QImage image(pixels.data(), 32, 4, 128, QImage::Format_RGBA8888);
    EXPECT_EQ(image.pixel(1, 1), 0xFFFD0000u); // bin 33: column 1 of the second row
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(31, 3)), 0);
    int painted = 0;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 32; ++x) {
            painted += qAlpha(image.pixel(x, y)) != 0;
        }
    }
    EXPECT_EQ(painted, 1);

    using Seg = AdsbRadarLayer::LonSegment;
    const auto across = AdsbRadarLayer::lonSegments(179.2, 183.2);
    ASSERT_EQ(across.size(), 2u);
    EXPECT_EQ(across[0], (Seg{179.2, 180.0, 0.0, (180.0 - 179.2) / 4.0}));
    EXPECT_DOUBLE_EQ(across[1].west, -180.0);
    EXPECT_NEAR(across[1].east, -176.8, 1e-9);
    EXPECT_DOUBLE_EQ(across[1].srcLeft, across[0].srcRight);
    EXPECT_DOUBLE_EQ(across[1].srcRight, 1.0);
    EXPECT_EQ(AdsbRadarLayer::lonSegments(10.0, 10.8), (std::vector<Seg>{{10.0, 10.8, 0.0, 1.0}}));
    EXPECT_TRUE(AdsbRadarLayer::lonSegments(10.0, 10.0).empty());
}

TEST(AdsbRadarLayerTest, ImagesAreMadeOncePerReceptionAndOnlyForWhatDraws)
{
    const QDateTime t0 = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    const auto stored = [](const FisbNexradFrame& f, const QDateTime& at) { return FisbNexradStoredBlock{f.blocks[0], at, at}; };
    AdsbRadarImageCache cache;
    std::vector<FisbNexradStoredBlock> blocks = {stored(radarFrame(1000, 4), t0), stored(radarFrame(1000, 4, true), t0),
                                                 stored(radarFrame(1001, 1), t0)};
    EXPECT_EQ(cache.sync(blocks), 2); // the all-level-1 block gets no image
    EXPECT_EQ(cache.size(), 3);
    EXPECT_TRUE(cache.imageFor(blocks[2].block).isNull());
    EXPECT_NE(AdsbRadarImageCache::keyFor(blocks[0].block), AdsbRadarImageCache::keyFor(blocks[1].block));
    EXPECT_EQ(cache.sync(blocks), 0); // the same receptions: reused
    blocks[0].receivedAt = t0.addSecs(60);
    EXPECT_EQ(cache.sync(blocks), 1); // a newer reception of the same number
    blocks.pop_back();
    cache.sync(blocks);
    EXPECT_EQ(cache.size(), 2);
}

// A block reaching past 180 degrees east is drawn on both sides of the date line.
TEST(AdsbRadarLayerTest, DrawsABlockAcrossTheDateLineInTwoParts)
{
    auto block = FisbNexradDecoder::buildBlock(224, false, 1, false); // 179.2 to 183.2 east
    ASSERT_TRUE(block);
    ASSERT_NEAR(block->east, 183.2, 1e-9);
    block->bins.fill(7);
    const QDateTime t0 = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    auto blocks = std::make_shared<const std::vector<FisbNexradStoredBlock>>(std::vector<FisbNexradStoredBlock>{{*block, t0, t0}});
    auto cache = std::make_shared<AdsbRadarImageCache>();
    cache->sync(*blocks);
    AdsbRadarLayer layer(blocks, cache);

    QImage canvas(400, 200, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::black);
    const MapCamera camera(LatLng{0.15, 180.0}, 8.0, 0.0, QSizeF(400, 200));
    {
        QPainter painter(&canvas);
        painter.setTransform(camera.localToScreenTransform());
        const MapPaintContext context{camera, camera.localToScreenTransform().inverted().mapRect(QRectF(0, 0, 400, 200))};
        layer.paint(painter, context);
    }
    const QPointF westPart = camera.latLngToScreen(LatLng{0.15, 179.6});
    const QPointF eastPart = camera.latLngToScreen(LatLng{0.15, -179.6});
    const QPointF beyond = camera.latLngToScreen(LatLng{0.15, 179.0});
    EXPECT_EQ(canvas.pixelColor(westPart.toPoint()), QColor(0xF8, 0x00, 0xFD));
    EXPECT_EQ(canvas.pixelColor(eastPart.toPoint()), QColor(0xF8, 0x00, 0xFD));
    EXPECT_EQ(canvas.pixelColor(beyond.toPoint()), QColor(Qt::black));
}

} // namespace qm
