#include "presentation/downloads/map_data_overlays.h"

#include "presentation/downloads/map_aviation_data_cta.h"

#include "platform/location/location_service.h"
#include "platform/map/map_view.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_network.h"
#include "presentation/common/holder_scope.h"
#include "presentation/location/location_bloc.h"
#include "presentation/map/map_chart_controller.h"
#include "presentation/map/map_screen.h"
#include "support/fake_position_source.h"
#include "support/log_capture.h"
#include "support/mbtiles_fixture.h"

#include <QDir>
#include <QLabel>
#include <QLineF>
#include <QPushButton>

#include "data_bloc_rig.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// The session's data holder over real services with a map screen in the same scope, as in the
// main window: the map answers the chart hand-off itself.
class MapDataOverlaysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_rig.listening);
        m_endpoints.streetMapTiles = QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png");
        m_service = std::make_unique<LocationService>(m_mapClock, [](QObject* parent) {
            auto* source = new test::FakePositionSource(parent);
            source->answer = test::FakePositionSource::Answer::pending;
            return source;
        });
        m_location = std::make_unique<LocationBloc>(*m_service, m_mapClock);
        m_host = std::make_unique<QWidget>();
        m_host->resize(800, 600);
        auto* scope = new HolderScope(m_host.get());
        scope->adopt(*m_location);
        scope->adopt(m_rig.make());
        QDir().mkpath(m_rig.dir.filePath(QStringLiteral("charts")));
    }

    void TearDown() override
    {
        m_host.reset();
        m_location->close();
    }

    MapScreen& open()
    {
        MapScreenServices services{m_network, m_cache, m_mapClock, m_rig.preferences, m_endpoints, m_rig.dir.path()};
        m_screen = new MapScreen(services, MapRouteArgs{}, m_host.get());
        // As the main window attaches it to every map screen.
        new MapDataOverlays(*m_screen);
        m_screen->setGeometry(0, 0, 800, 600);
        m_screen->show();
        m_host->show();
        EXPECT_TRUE(test::waitUntil([this] { return m_screen->mapView()->isReady() && !m_screen->charts().isLoading(); }));
        return *m_screen;
    }

    QString chartPath() const { return m_rig.dir.filePath(QStringLiteral("charts/vfr_sectionals.mbtiles")); }

    // Starts a VFR chart download and lets it finish with an MBTiles file.
    void downloadVfrChart()
    {
        DataBloc& bloc = *m_rig.bloc;
        if (!bloc.state().latestChartsManifest) {
            m_rig.publishCharts();
        }
        bloc.add(EnqueueDownload{DownloadType::vfrCharts, std::nullopt});
        ASSERT_TRUE(m_rig.settle([&] { return bloc.activeTaskId().has_value(); }));
        const QString task = *bloc.activeTaskId();
        const QString path = m_rig.writeTaskFile(task, QByteArray());
        test::writeMbtiles(path, {}, {{QStringLiteral("name"), QStringLiteral("Seattle")}});
        m_rig.downloader.setStatus(task, DownloaderTaskStatus::complete);
    }

    bool showsVfr() const
    {
        for (const ChartType& chart : m_screen->charts().availableCharts()) {
            if (chart.id == QStringLiteral("vfr_sectionals")) {
                return true;
            }
        }
        return false;
    }

    test::DataBlocRig m_rig;
    ManualClock m_mapClock;
    TileNetwork m_network;
    TileImageCache m_cache;
    Endpoints m_endpoints;
    std::unique_ptr<LocationService> m_service;
    std::unique_ptr<LocationBloc> m_location;
    std::unique_ptr<QWidget> m_host;
    MapScreen* m_screen = nullptr;
};

// The idle map lets go of its charts inside the holder's ask; the delete must not miss that.
TEST_F(MapDataOverlaysTest, DeleteAllWithTheMapOpenFinishesAndFreesTheRecord)
{
    test::writeMbtiles(chartPath(), {}, {});
    m_rig.preferences.setString(QStringLiteral("selected_chart_type"), QStringLiteral("vfr_sectionals"));
    InstalledData record;
    record.vfrChartsVersion = QStringLiteral("12");
    record.aviationDataVersion = QStringLiteral("2501");
    m_rig.installed.write(record);
    MapScreen& map = open();
    ASSERT_EQ(map.charts().selectedKey(), QStringLiteral("vfr_sectionals"));
    DataBloc& bloc = *m_rig.bloc;
    bloc.add(LoadInstalledData{});
    ASSERT_TRUE(m_rig.settle([&] { return bloc.state().installedData.vfrChartsVersion.has_value(); }));

    test::LogCapture log;
    bloc.add(DeleteAllData{});
    ASSERT_TRUE(test::waitUntil([&] { return bloc.state().status == DataStatus::success; }, 5'000)) << "the delete never ended";
    EXPECT_TRUE(log.contains(QStringLiteral("MapScreen: Chart update pending — releasing providers")));
    EXPECT_FALSE(bloc.state().chartUpdatePending);
    EXPECT_FALSE(bloc.state().installedData.vfrChartsVersion.has_value());
    EXPECT_FALSE(bloc.state().installedData.aviationDataVersion.has_value());
    EXPECT_FALSE(QFile::exists(chartPath()));
    EXPECT_FALSE(m_rig.installed.mutex().isLocked());
    // The map reopened what is left: no chart.
    ASSERT_TRUE(test::waitUntil([&] { return !map.charts().isLoading() && !showsVfr(); }));

    // The next install records its chart.
    downloadVfrChart();
    ASSERT_TRUE(m_rig.settle([&] { return bloc.state().installedData.vfrChartsInstalled.has_value(); }));
    EXPECT_EQ(bloc.state().status, DataStatus::success);
}

TEST_F(MapDataOverlaysTest, AFirstChartDownloadShowsOnTheMapWithoutOpeningTheSelector)
{
    MapScreen& map = open();
    ASSERT_FALSE(showsVfr());
    test::LogCapture log;
    downloadVfrChart();
    ASSERT_TRUE(m_rig.settle([&] { return m_rig.bloc->state().installedData.vfrChartsInstalled.has_value(); }));
    EXPECT_TRUE(test::waitUntil([&] { return showsVfr(); }, 5'000));
    EXPECT_TRUE(log.contains(QStringLiteral("MapScreen: First-time chart download complete — checking for new charts")));
    // No chart was ever chosen: the one just installed is the map's chart, and stays so.
    ASSERT_TRUE(test::waitUntil([&] { return map.charts().selectedKey() == QStringLiteral("vfr_sectionals"); }, 5'000));
    EXPECT_TRUE(map.charts().inputs().provider);
    EXPECT_EQ(m_rig.preferences.getString(QStringLiteral("selected_chart_type")), QStringLiteral("vfr_sectionals"));
    EXPECT_FALSE(map.charts().isLoading());
}

// The pilot who chose the street map, or a chart that is not there, keeps that choice when a
// chart arrives.
class MapDataOverlaysChosenChartTest : public MapDataOverlaysTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MapDataOverlaysChosenChartTest, AFirstChartDownloadKeepsTheChartThePilotChose)
{
    const QString chosen = QString::fromLatin1(GetParam());
    m_rig.preferences.setString(QStringLiteral("selected_chart_type"), chosen);
    MapScreen& map = open();
    test::LogCapture log;
    downloadVfrChart();
    ASSERT_TRUE(m_rig.settle([&] { return m_rig.bloc->state().installedData.vfrChartsInstalled.has_value(); }));
    ASSERT_TRUE(test::waitUntil([&] { return showsVfr() && !map.charts().isLoading(); }, 5'000));
    ASSERT_TRUE(log.contains(QStringLiteral("MapScreen: First-time chart download complete — checking for new charts")));
    test::waitUntil([] { return false; }, 300);
    EXPECT_EQ(map.charts().selectedKey(), QStringLiteral("base_map"));
    EXPECT_FALSE(map.charts().inputs().provider);
    EXPECT_EQ(m_rig.preferences.getString(QStringLiteral("selected_chart_type")), chosen);
}

INSTANTIATE_TEST_SUITE_P(Choices, MapDataOverlaysChosenChartTest, ::testing::Values("base_map", "ifr_low"));

// A replaced chart: the map lets go, the holder moves the file, the map opens it again.
TEST_F(MapDataOverlaysTest, ASecondChartIsSwappedUnderTheOpenMap)
{
    test::writeMbtiles(chartPath(), {}, {});
    m_rig.preferences.setString(QStringLiteral("selected_chart_type"), QStringLiteral("vfr_sectionals"));
    MapScreen& map = open();
    ASSERT_EQ(map.charts().selectedKey(), QStringLiteral("vfr_sectionals"));
    test::LogCapture log;
    downloadVfrChart();
    ASSERT_TRUE(m_rig.settle([&] { return m_rig.bloc->state().installedData.vfrChartsInstalled.has_value(); }));
    EXPECT_EQ(m_rig.bloc->state().status, DataStatus::success);
    EXPECT_FALSE(m_rig.bloc->state().chartUpdatePending);
    EXPECT_TRUE(log.contains(QStringLiteral("MapScreen: Chart update complete — reloading charts")));
    EXPECT_FALSE(QFile::exists(m_rig.dir.filePath(QStringLiteral("charts_download/vfr_sectionals.mbtiles"))));
    ASSERT_TRUE(test::waitUntil([&] { return !map.charts().isLoading() && showsVfr(); }));
    EXPECT_EQ(map.charts().selectedKey(), QStringLiteral("vfr_sectionals"));
    // No stray time-out later.
    m_rig.clock.advance(DataBloc::kChartReleaseTimeoutMs);
    EXPECT_FALSE(log.contains(QStringLiteral("DataBloc: Chart install timeout — forcing move attempt")));
}

// The map follows the own aircraft at its centre, where the "Get started" card would sit: the
// card goes where it leaves the own aircraft and a target in sight, inside the map, its text
// whole, at a phone-narrow and a desktop window, and follows when the aircraft moves on screen.
class MapDataOverlaysWindowTest : public MapDataOverlaysTest, public ::testing::WithParamInterface<QSize> {};

TEST_P(MapDataOverlaysWindowTest, TheGetStartedCardNeverCoversTheOwnAircraftOrTraffic)
{
    const QSize size = GetParam();
    const LatLng fix{47.45, -122.31};
    // Where the own aircraft is put on the screen, as fractions of the map (none: where the
    // first fix centres it), and whether a target flies just above it.
    const struct {
        const char* name;
        std::optional<QPointF> ownShipAt;
        bool targetAbove;
    } placements[] = {
        {"centred", std::nullopt, false},
        {"centred, a target above", std::nullopt, true},
        {"high", QPointF(0.5, 0.3), false},
        {"low", QPointF(0.5, 0.72), false},
        {"low left", QPointF(0.3, 0.65), true},
    };
    for (const auto& placement : placements) {
        const std::string where = std::to_string(size.width()) + " px, own aircraft " + placement.name;
        m_host->resize(size);
        MapScreen& map = open();
        map.setGeometry(QRect(QPoint(0, 0), size));
        m_rig.bloc->add(LoadInstalledData{});
        ASSERT_TRUE(m_rig.settle([&] { return m_rig.bloc->state().status == DataStatus::success; })) << where;
        LocationState s;
        s.status = LocationStatus::tracking;
        s.position = fix;
        s.speed = 60;
        s.heading = 330;
        m_location->emit(s);
        const auto ownShip = [&] { return map.mapView()->camera()->latLngToScreen(fix); };
        ASSERT_TRUE(test::waitUntil([&] {
            return map.inputs().location.position && !map.hasPendingCameraMove() &&
                   QLineF(ownShip(), QRectF(map.rect()).center()).length() < 2;
        })) << where << ": the first fix never centred the map";
        if (placement.ownShipAt) {
            // The camera's centre goes where the aircraft's mirror point is.
            const QPointF at(placement.ownShipAt->x() * size.width(), placement.ownShipAt->y() * size.height());
            const QPointF centre = QRectF(map.rect()).center();
            map.showPlace(map.mapView()->camera()->screenToLatLng(centre * 2 - at), map.mapView()->camera()->zoom());
            ASSERT_TRUE(test::waitUntil([&] { return !map.hasPendingCameraMove() && QLineF(ownShip(), at).length() < 2; }))
                << where << ": the camera never moved";
        }
        std::optional<QPointF> target;
        if (placement.targetAbove) {
            Traffic t;
            t.icaoAddress = QStringLiteral("A1B2C3");
            t.callsign = QStringLiteral("N512SP");
            t.position = map.mapView()->camera()->screenToLatLng(ownShip() - QPointF(0, 110));
            t.altitude = 4500;
            t.groundSpeed = 110;
            t.category = TrafficCategory::light;
            map.updateInputs([&](MapLayerInputs& inputs) { inputs.traffic.interpolatedActiveTraffic = {t}; });
            target = map.mapView()->camera()->latLngToScreen(t.position);
        }
        QCoreApplication::processEvents();

        MapAviationDataCta* cta = map.findChild<MapAviationDataCta*>(QStringLiteral("key_map_get_started"));
        ASSERT_TRUE(cta && cta->isVisible()) << where;
        const QRect card = cta->geometry();
        EXPECT_TRUE(map.rect().contains(card)) << where;
        // The marker's body round its point stays in sight too.
        const QRect body = card.adjusted(-16, -16, 16, 16);
        EXPECT_FALSE(body.contains(ownShip().toPoint())) << where << ": the card covers the own aircraft";
        if (target) {
            EXPECT_FALSE(body.contains(target->toPoint())) << where << ": the card covers the target";
        }
        for (QLabel* label : cta->findChildren<QLabel*>()) {
            if (label->wordWrap()) {
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << where << ": the text is cut";
            }
        }
        for (QPushButton* button : cta->findChildren<QPushButton*>()) {
            EXPECT_GE(button->height(), button->sizeHint().height()) << where;
            EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text())) << where;
        }
        m_location->emit(LocationState{});
        delete m_screen;
        m_screen = nullptr;
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, MapDataOverlaysWindowTest, ::testing::Values(QSize(400, 700), QSize(1280, 800)));

} // namespace
} // namespace qm
