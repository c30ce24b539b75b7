#include "data/registry/registry_local_data_source.h"
#include "domain/common/geodesy.h"
#include "presentation/map/map_layer_stack.h"
#include "presentation/map/ownship_symbol.h"
#include "presentation/map/overlay_tile_errors.h"
#include "presentation/map/registry_tail_lookup.h"
#include "presentation/map/traffic_details_sheet.h"
#include "presentation/map/traffic_marker.h"
#include "data/charts/mbtiles_provider.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QPainter>

#include <gtest/gtest.h>

namespace qm {
namespace {

class StubLayer : public MapLayer {
public:
    using MapLayer::MapLayer;
    void paint(QPainter&, const MapPaintContext&) const override {}
};

std::shared_ptr<MapLayer> stub(const char* key) { return std::make_shared<StubLayer>(QString::fromLatin1(key)); }

QJsonObject stackSquare()
{
    return QJsonDocument::fromJson(R"({"type":"Polygon","coordinates":[[[-122,47],[-121,47],[-121,48],[-122,47]]]})").object();
}

Traffic stackTarget(const QString& icao, double altitude)
{
    Traffic t;
    t.icaoAddress = icao;
    t.position = {47.5, -122.3};
    t.altitude = altitude;
    return t;
}

LocationState movingFix(double speed, double altitudeMetres = 1000)
{
    LocationState s;
    s.status = LocationStatus::tracking;
    s.position = LatLng{47.5, -122.3};
    s.speed = speed;
    s.heading = 90;
    s.altitude = altitudeMetres;
    return s;
}

TEST(MapLayerStackTest, EveryRowFedGivesTheKeysInTheirFixedOrder)
{
    TrackHistory track(&Geodesy::distanceMeters);
    track.record({47.5, -122.3}, QDateTime::fromSecsSinceEpoch(0));
    track.record({47.6, -122.3}, QDateTime::fromSecsSinceEpoch(10));

    MapLayerInputs in;
    in.location = movingFix(60);
    in.nowUtc = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    in.camera = MapCamera({47.5, -122.3}, 10, 0, {800, 600});
    in.track = &track;
    in.switches = MapLayerSwitches{};
    MapLayerSwitches& on = in.switches;
    on.showWeatherRadar = on.showAdsbRadar = on.showSua = on.showObstacles = on.showTfrs = on.showSigmets = true;
    on.showPireps = on.showFuelPrices = on.showTraffic = on.showMetars = true;
    struct NullTiles : TileProvider {
        QString cacheKey() const override { return QStringLiteral("null"); }
        QCoro::Task<QImage> loadTile(TileCoordinates) override { co_return QImage(); }
    };
    in.weatherTiles = std::make_shared<NullTiles>();
    in.chart.key = QStringLiteral("vfr_sectionals");
    // Chart rows need readers; a reader that was never opened draws nothing.
    in.chart.provider = std::make_shared<MBTilesTileProvider>(QStringLiteral("/nonexistent.mbtiles"));
    in.chart.background = std::make_shared<MBTilesTileProvider>(QStringLiteral("/nonexistent.mbtiles"));
    Airspace airspace;
    airspace.geometry = stackSquare();
    in.airspaces = std::make_shared<const std::vector<Airspace>>(std::vector<Airspace>{airspace});
    in.suaAirspaces = in.airspaces;
    Obstacle obstacle;
    obstacle.id = QStringLiteral("1");
    obstacle.location = {47.5, -122.3};
    in.obstacles = std::make_shared<const std::vector<Obstacle>>(std::vector<Obstacle>{obstacle});
    UserWaypoint waypoint;
    waypoint.id = QStringLiteral("w");
    waypoint.name = QStringLiteral("HOME");
    in.userWaypoints = std::make_shared<const std::vector<UserWaypoint>>(std::vector<UserWaypoint>{waypoint});
    Tfr tfr;
    tfr.geometry = stackSquare();
    in.tfrs = std::make_shared<const std::vector<Tfr>>(std::vector<Tfr>{tfr});
    Sigmet sigmet;
    sigmet.hazard = QStringLiteral("IFR");
    sigmet.geometry = stackSquare();
    in.sigmets = std::make_shared<const std::vector<Sigmet>>(std::vector<Sigmet>{sigmet});
    ConvectiveOutlook outlook;
    ConvectiveRiskArea area;
    area.risk = ConvectiveRisk::slight;
    area.geometry = stackSquare();
    outlook.riskAreas = {area};
    in.convectiveOutlook = outlook;
    in.traffic.interpolatedActiveTraffic = {stackTarget(QStringLiteral("A1B2C3"), 3000)};
    in.features.plateOverlay = stub("plate_overlay_1");
    in.features.adsbRadar = stub("adsb_radar");
    in.features.forecastRadar = stub("forecast_radar_60_0");
    in.features.weatherOverlays = {stub("weather_overlay_host_satellite_0")};
    in.features.cloudBases = {stub("cloud_vis_tiles_ceiling_1_0")};
    in.features.visibility = {stub("cloud_vis_tiles_visibility_1_0")};
    in.features.wind = stub("key_overlay_wind_layer");
    in.features.pireps = stub("pirep_overlay");
    in.features.metars = stub("metar_overlay");
    in.features.fuelPrices = stub("fuel_prices");
    in.features.approach = stub("approach_KPAE");
    in.features.flightRoute = stub("flight_route");
    in.features.routeDrag = stub("route_drag");

    MapLayerStack stack(TileLayer::fromUrlTemplate(QString(), QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png")), {});
    const auto layers = stack.build(in);
    QStringList keys;
    for (const auto& layer : layers) {
        keys << layer->key();
    }
    const QStringList expected = {QString(), "chart_bg_vfr_sectionals", "chart_vfr_sectionals", "plate_overlay_1",
        "weather_radar_0", "adsb_radar", "convective_day1", "forecast_radar_60_0", "weather_overlay_host_satellite_0",
        "cloud_vis_tiles_ceiling_1_0", "cloud_vis_tiles_visibility_1_0", "key_overlay_wind_layer", "airspace", "sua",
        "obstacles", "user_waypoints", "tfrs", "sigmets", "pirep_overlay", "metar_overlay", "fuel_prices", "breadcrumbs",
        "track_vector", "track_vector_marks", "traffic", "approach_KPAE", "flight_route", "route_drag", "ownship"};
    EXPECT_EQ(keys, expected);
}

TEST(MapLayerStackTest, NoTrackVectorWhileStandingOrTaxiingSlowly)
{
    // Metres per second against whether the vector is drawn: 10 kt is 5.144 m/s.
    const std::pair<double, bool> cases[] = {{0, false}, {0.3, false}, {5.0, false}, {5.2, true}, {60, true}};
    MapLayerStack stack(nullptr, {});
    for (const auto& [speed, drawn] : cases) {
        SCOPED_TRACE(speed);
        MapLayerInputs in;
        in.location = movingFix(speed);
        in.camera = MapCamera({47.5, -122.3}, 10, 0, {800, 600});
        QStringList keys;
        for (const auto& layer : stack.build(in)) {
            keys << layer->key();
        }
        EXPECT_EQ(keys.contains(QStringLiteral("track_vector")), drawn);
        EXPECT_EQ(keys.contains(QStringLiteral("track_vector_marks")), drawn);
    }
}

TEST(MapLayerStackTest, ARebuildWithTheSameListsParsesNothingAgain)
{
    TrackHistory track(&Geodesy::distanceMeters);
    track.record({47.5, -122.3}, QDateTime::fromSecsSinceEpoch(0));
    MapLayerInputs in;
    Airspace airspace;
    airspace.geometry = stackSquare();
    in.airspaces = std::make_shared<const std::vector<Airspace>>(std::vector<Airspace>{airspace});
    in.track = &track;
    UserWaypoint waypoint;
    waypoint.id = QStringLiteral("uwp_1");
    waypoint.name = QStringLiteral("FARM");
    waypoint.lat = 47.6;
    waypoint.lng = -122.2;
    in.userWaypoints = std::make_shared<const std::vector<UserWaypoint>>(std::vector<UserWaypoint>{waypoint});
    const auto layerOf = [](const std::vector<std::shared_ptr<MapLayer>>& layers, const QString& key) {
        for (const auto& layer : layers) {
            if (layer->key() == key) {
                return layer;
            }
        }
        return std::shared_ptr<MapLayer>();
    };
    MapLayerStack stack(nullptr, {});
    const std::shared_ptr<MapLayer> waypoints = layerOf(stack.build(in), QStringLiteral("user_waypoints"));
    ASSERT_TRUE(waypoints);
    for (int i = 0; i < 5; ++i) {
        in.camera = MapCamera({47.5 + i, -122.3}, 8 + i, 0, {800, 600});
        // The same layer, so that the map keeps its picture of it (a new one would be drawn anew).
        EXPECT_EQ(layerOf(stack.build(in), QStringLiteral("user_waypoints")), waypoints);
    }
    EXPECT_EQ(stack.airspaceBuilds(), 1);
    EXPECT_EQ(stack.breadcrumbBuilds(), 1);
    in.userWaypoints = std::make_shared<const std::vector<UserWaypoint>>(std::vector<UserWaypoint>{waypoint, waypoint.copyWith(QStringLiteral("BARN"))});
    EXPECT_NE(layerOf(stack.build(in), QStringLiteral("user_waypoints")), waypoints) << "a new list, a new layer";
    // Switching breadcrumbs off and on draws them again though nothing was recorded.
    in.switches.showBreadcrumbs = false;
    stack.build(in);
    in.switches.showBreadcrumbs = true;
    stack.build(in);
    EXPECT_EQ(stack.breadcrumbBuilds(), 2);
}

TEST(MapLayerStackTest, TfrAndSigmetLayersAreKeptUntilTheirListsOrWhatIsInEffectChange)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    Tfr tfr;
    tfr.centerLat = 47.5;
    tfr.centerLon = -122.3;
    tfr.radiusNm = 3;
    tfr.effectiveDate = now.addSecs(60);
    tfr.expireDate = now.addSecs(3600);
    Sigmet sigmet;
    sigmet.hazard = QStringLiteral("IFR");
    sigmet.geometry = stackSquare();
    MapLayerInputs in;
    in.switches.showTfrs = in.switches.showSigmets = true;
    in.tfrs = std::make_shared<const std::vector<Tfr>>(std::vector<Tfr>{tfr});
    in.sigmets = std::make_shared<const std::vector<Sigmet>>(std::vector<Sigmet>{sigmet});
    in.nowUtc = now;
    MapLayerStack stack(nullptr, {});
    const auto layerOf = [&](const char* key) -> std::shared_ptr<MapLayer> {
        for (const auto& layer : stack.build(in)) {
            if (layer->key() == QLatin1String(key)) {
                return layer;
            }
        }
        return nullptr;
    };
    const auto tfrs = layerOf("tfrs");
    const auto sigmets = layerOf("sigmets");
    ASSERT_TRUE(tfrs && sigmets);
    // A traffic state or a new fix builds the stack again: the same layers, so the view keeps
    // what it drew of them.
    in.traffic.interpolatedActiveTraffic = {stackTarget(QStringLiteral("A1B2C3"), 3000)};
    in.nowUtc = now.addSecs(30);
    EXPECT_EQ(layerOf("tfrs"), tfrs);
    EXPECT_EQ(layerOf("sigmets"), sigmets);
    // The TFR comes into effect: drawn anew, in its active colours; so is a new SIGMET opacity.
    in.nowUtc = now.addSecs(61);
    EXPECT_NE(layerOf("tfrs"), tfrs);
    in.switches.sigmetOpacity = 0.3;
    EXPECT_NE(layerOf("sigmets"), sigmets);
}

TEST(MapLayerStackTest, DeclutterHidesObstaclesTwoThousandFeetBelowAUsableAltitude)
{
    struct Case {
        int top;
        double verticalAccuracy;
        bool shown;
    };
    const Case cases[] = {{3000, 10, false}, {3001, 10, true}, {3000, 31, true}, {3000, 30, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        Obstacle obstacle;
        obstacle.amslHeight = c.top;
        LocationState location;
        location.verticalAccuracy = c.verticalAccuracy;
        EXPECT_EQ(MapLayerStack::obstacleVisible(obstacle, MapLayerStack::altitudeUsable(location), true, 5000.0), c.shown);
    }
}

TEST(MapLayerStackTest, AFarTargetIsHiddenOnlyWhileWeFlyFasterThanThirtyKnots)
{
    const double own = 2000;
    EXPECT_TRUE(MapLayerStack::trafficShown(stackTarget("A", own + 10000), own, true));
    EXPECT_FALSE(MapLayerStack::trafficShown(stackTarget("A", own + 10001), own, true));
    EXPECT_TRUE(MapLayerStack::trafficShown(stackTarget("A", own + 10001), own, false));
    EXPECT_TRUE(MapLayerStack::trafficShown(stackTarget("A", own + 10001), std::nullopt, true));
    EXPECT_TRUE(MapLayerStack::trafficShown(stackTarget("A", 0), 20000, true));
    Traffic grounded = stackTarget("A", own);
    grounded.onGround = true;
    EXPECT_FALSE(MapLayerStack::trafficShown(grounded, own, false));
}

TEST(MapLayerStackTest, TerrainNeverColoursAgainstAPressureAltitude)
{
    // A stand-in terrain provider is not needed: the band follows mslAltitude, which a pressure
    // altitude leaves empty.
    LocationState location = movingFix(60, 3000);
    location.altitudeIsPressureAltitude = true;
    EXPECT_FALSE(location.terrainBand().altitudeFt.has_value());
}

TEST(OwnshipSymbolTest, TheBullseyeTurnsIntoTheAirplaneAboveHalfAMetrePerSecond)
{
    EXPECT_FALSE(OwnshipSymbol::isMoving(movingFix(0.5)));
    EXPECT_TRUE(OwnshipSymbol::isMoving(movingFix(0.51)));
    LocationState noSpeed = movingFix(1);
    noSpeed.speed.reset();
    EXPECT_FALSE(OwnshipSymbol::isMoving(noSpeed));
}

TEST(TrafficMarkerTest, TheAltitudeTagCountsHundredsOfFeetRoundedAwayFromZero)
{
    const std::pair<int, const char*> cases[] = {{449, "+04"}, {450, "+05"}, {-49, "00"}, {-50, "-01"}, {-500, "-05"},
        {1500, "+15"}, {12000, "+120"}, {-12000, "-120"}, {0, "00"}};
    for (const auto& [feet, tag] : cases) {
        SCOPED_TRACE(feet);
        EXPECT_EQ(TrafficMarker::formatAltitudeTag(feet), QString::fromLatin1(tag));
    }
    EXPECT_FALSE(TrafficMarker::formatAltitudeTag(std::nullopt));
}

TEST(TrafficMarkerTest, APatternClustersPlatesNeverCoverOneAnotherTheTargetsOrTheOwnShip)
{
    struct Cluster {
        const char* name;
        std::vector<TrafficMarker::LabelRequest> targets;
        // Whether every target keeps its altitude tag, and the advisory its call sign too.
        bool roomForAll;
    };
    const QPointF own(400, 300);
    const std::vector<Cluster> clusters = {
        {"the pattern, targets 40 to 80 px apart",
         {{{460, 300}, QStringLiteral("+05"), QStringLiteral("N512SP"), false},
          {{470, 350}, QStringLiteral("-03"), QStringLiteral("ASA331"), true},
          {{400, 360}, QStringLiteral("00"), QStringLiteral("N77QM"), false},
          {{340, 290}, QStringLiteral("+12"), QStringLiteral("SKW5521"), false},
          {{520, 280}, QStringLiteral("+01"), std::nullopt, false}},
         true},
        {"a knot of targets 30 px apart",
         {{{430, 300}, QStringLiteral("+05"), QStringLiteral("N512SP"), false},
          {{450, 320}, QStringLiteral("-03"), QStringLiteral("ASA331"), true},
          {{400, 340}, QStringLiteral("00"), QStringLiteral("N77QM"), false},
          {{370, 290}, QStringLiteral("+12"), QStringLiteral("SKW5521"), false},
          {{455, 290}, QStringLiteral("+01"), std::nullopt, false}},
         false},
    };
    const QRectF ownship(own - QPointF(24, 24), QSizeF(48, 48));
    for (const Cluster& cluster : clusters) {
        SCOPED_TRACE(cluster.name);
        const std::vector<TrafficLabels> layouts = TrafficMarker::placeLabels(cluster.targets, own);
        ASSERT_EQ(layouts.size(), cluster.targets.size());
        std::vector<std::pair<QRectF, size_t>> plates;
        for (size_t i = 0; i < cluster.targets.size(); ++i) {
            const auto [tag, label] = TrafficMarker::plateBoxes(cluster.targets[i].tag, cluster.targets[i].label, layouts[i]);
            for (const std::optional<QRectF>& plate : {tag, label}) {
                if (plate) {
                    plates.emplace_back(plate->translated(cluster.targets[i].screen), i);
                }
            }
            if (cluster.roomForAll) {
                EXPECT_TRUE(layouts[i].tag) << "target " << i;
            }
        }
        for (size_t i = 0; i < plates.size(); ++i) {
            EXPECT_FALSE(plates[i].first.intersects(ownship)) << "a plate of target " << plates[i].second << " covers the own-ship";
            for (size_t j = i + 1; j < plates.size(); ++j) {
                EXPECT_FALSE(plates[i].first.intersects(plates[j].first)) << plates[i].second << " over " << plates[j].second;
            }
            for (const TrafficMarker::LabelRequest& target : cluster.targets) {
                EXPECT_FALSE(plates[i].first.contains(target.screen)) << "a plate of target " << plates[i].second << " covers a target";
            }
        }
        if (cluster.roomForAll) {
            EXPECT_TRUE(layouts[1].label) << "the advisory, placed first, keeps its call sign";
        }
    }
    // Alone, a target keeps the tag above and the call sign below.
    EXPECT_EQ(TrafficMarker::placeLabels({clusters[0].targets[0]}, std::nullopt).front(), TrafficLabels{});
}

TEST(TrafficMarkerTest, TheTrafficLayerPlacesThePlatesOfTargetsThatStandTogether)
{
    // Two targets at one spot: the second's plates move aside or go, never onto the first's.
    MapLayerInputs in;
    in.location = movingFix(60);
    in.location.position = LatLng{47.48, -122.3};
    in.camera = MapCamera({47.5, -122.3}, 12, 0, {800, 600});
    in.switches.showTraffic = true;
    Traffic near = stackTarget(QStringLiteral("A1B2C3"), 3300);
    near.callsign = QStringLiteral("N512SP");
    Traffic beside = near;
    beside.icaoAddress = QStringLiteral("D4E5F6");
    beside.callsign = QStringLiteral("ASA331");
    beside.position = {47.5002, -122.2995};
    in.traffic.interpolatedActiveTraffic = {near, beside};
    MapLayerStack stack(nullptr, {});
    std::shared_ptr<MarkerLayer> traffic;
    for (const std::shared_ptr<MapLayer>& layer : stack.build(in)) {
        if (layer->key() == QStringLiteral("traffic")) {
            traffic = std::dynamic_pointer_cast<MarkerLayer>(layer);
        }
    }
    ASSERT_TRUE(traffic);
    ASSERT_EQ(traffic->markers().size(), 2u);
    EXPECT_NE(traffic->markers()[0].look.right(3), traffic->markers()[1].look.right(3)) << traffic->markers()[1].look.toStdString();
    // The arrowhead's centre stands on the target whatever the box holds.
    for (const MapMarker& marker : traffic->markers()) {
        EXPECT_GE(marker.size.width(), TrafficMarker::kWidth);
        const QPointF centre(marker.anchor.x() * marker.size.width(), marker.anchor.y() * marker.size.height());
        EXPECT_GE(centre.x(), TrafficMarker::kWidth / 2 - 1e-9);
        EXPECT_GE(centre.y(), TrafficMarker::kHeight / 2 - 1e-9);
    }
}

TEST(TrafficMarkerTest, TheLabelIsTheCallSignElseTheRegistryTail)
{
    Traffic t = stackTarget("ABC123", 0);
    EXPECT_EQ(TrafficMarker::label(t, QStringLiteral("N12345")), QStringLiteral("N12345"));
    t.callsign = QStringLiteral("UAL12");
    EXPECT_EQ(TrafficMarker::label(t, QStringLiteral("N12345")), QStringLiteral("UAL12"));
    EXPECT_EQ(TrafficDetailsSheet::relativeText(stackTarget("A", 999), 1000, AltitudeUnits::m), QStringLiteral("0"));
    EXPECT_EQ(TrafficDetailsSheet::relativeText(stackTarget("A", 1250), 1000, AltitudeUnits::ft), QStringLiteral("+250"));
    EXPECT_EQ(TrafficDetailsSheet::relativeText(stackTarget("A", 1250), std::nullopt, AltitudeUnits::ft), QStringLiteral("---"));
}

// Answers at once; every address has a registration except those starting with "0".
class ImmediateRegistry : public RegistryLocalDataSource {
public:
    int lookups = 0;
    bool fail = false;
    QCoro::Task<std::optional<AircraftRegistration>> lookupByIcao(QString icao) override
    {
        ++lookups;
        if (fail) {
            throw std::runtime_error("query failed");
        }
        if (icao.startsWith(QLatin1Char('0'))) {
            co_return std::nullopt;
        }
        AircraftRegistration r;
        r.nNumber = icao;
        co_return r;
    }
    QCoro::Task<void> close() override { co_return; }
};

TEST(RegistryTailLookupTest, OneLookupPerAddressAndTheCacheEmptiesPastFiveHundredTwelve)
{
    ImmediateRegistry registry;
    int rebuilds = 0;
    RegistryTailLookup lookup(registry, [&rebuilds] { ++rebuilds; });
    EXPECT_FALSE(lookup.tailFor(QStringLiteral("ABC")));
    EXPECT_EQ(lookup.tailFor(QStringLiteral("ABC")), QStringLiteral("NABC"));
    EXPECT_EQ(registry.lookups, 1);
    EXPECT_EQ(rebuilds, 1);
    lookup.tailFor(QStringLiteral("0AA")); // a miss is cached without a rebuild
    EXPECT_EQ(rebuilds, 1);
    EXPECT_FALSE(lookup.tailFor(QStringLiteral("0AA")));
    EXPECT_EQ(registry.lookups, 2);

    for (int i = 0; lookup.cachedCount() < 512; ++i) {
        lookup.tailFor(QStringLiteral("F%1").arg(i));
    }
    lookup.tailFor(QStringLiteral("KEEP"));
    EXPECT_EQ(lookup.cachedCount(), 513); // 512 kept, then the new one added
    lookup.tailFor(QStringLiteral("CLEARS"));
    EXPECT_EQ(lookup.cachedCount(), 1);   // 513 were held: emptied before storing

    registry.fail = true;
    lookup.tailFor(QStringLiteral("ERR"));
    EXPECT_FALSE(lookup.isInFlight(QStringLiteral("ERR")));
    lookup.tailFor(QStringLiteral("ERR"));
    EXPECT_EQ(lookup.cachedCount(), 1); // a failed lookup is not cached and is asked again
}

TEST(OverlayTileErrorsTest, TenFailuresWithinSixSecondsMarkALayerAndNineDoNot)
{
    OverlayTileErrors nine;
    for (int i = 0; i < 9; ++i) {
        nine.record(QStringLiteral("weather_radar"), i * 600);
    }
    EXPECT_FALSE(nine.isErrored(QStringLiteral("weather_radar")));

    OverlayTileErrors ten;
    bool marked = false;
    for (int i = 0; i < 10; ++i) {
        marked = ten.record(QStringLiteral("weather_radar"), i * 600);
    }
    EXPECT_TRUE(marked);

    OverlayTileErrors spread;
    for (int i = 0; i < 10; ++i) {
        spread.record(QStringLiteral("weather_radar"), i * 700);
    }
    EXPECT_FALSE(spread.isErrored(QStringLiteral("weather_radar")));
}

} // namespace
} // namespace qm

namespace qm {
namespace {

TEST(MapLayerStackTest, PirepMarkersAreBuiltOncePerListFromZoomFiveAndOpenTheirReport)
{
    Pirep urgent;
    urgent.reportType = QStringLiteral("UUA");
    urgent.latitude = 47.5;
    urgent.longitude = -122.3;
    urgent.altitudeFt = 8500;
    Pirep routine = urgent;
    routine.reportType = QStringLiteral("UA");
    routine.latitude = 47.6;
    MapLayerInputs in;
    in.switches.showPireps = true;
    in.pireps = std::make_shared<const std::vector<Pirep>>(std::vector<Pirep>{urgent, routine});
    std::vector<Pirep> tapped;
    MapLayerCallbacks callbacks;
    callbacks.pirepTapped = [&tapped](const Pirep& pirep) { tapped.push_back(pirep); };
    MapLayerStack stack(nullptr, std::move(callbacks));
    const auto pirepLayer = [&]() -> const MarkerLayer* {
        for (const auto& layer : stack.build(in)) {
            if (layer->key() == QLatin1String("pirep_overlay")) {
                return dynamic_cast<const MarkerLayer*>(layer.get());
            }
        }
        return nullptr;
    };

    in.camera = MapCamera({47.5, -122.3}, 4.9, 0, {800, 600});
    EXPECT_FALSE(pirepLayer()); // below zoom 5 the reports are left out
    in.camera = MapCamera({47.5, -122.3}, 8, 0, {800, 600});
    const MarkerLayer* layer = pirepLayer();
    ASSERT_TRUE(layer);
    ASSERT_EQ(layer->markers().size(), 2u);
    EXPECT_EQ(layer->markers()[1].position, (LatLng{47.6, -122.3}));
    layer->markers()[0].onTap();
    ASSERT_EQ(tapped.size(), 1u);
    EXPECT_EQ(tapped[0], urgent);

    // Camera moves reuse the markers; a new list builds them again.
    in.camera = MapCamera({47.7, -122.3}, 9, 0, {800, 600});
    EXPECT_EQ(pirepLayer(), layer);
    EXPECT_EQ(stack.pirepMarkerBuilds(), 1);
    in.pireps = std::make_shared<const std::vector<Pirep>>(std::vector<Pirep>{routine});
    EXPECT_EQ(pirepLayer()->markers().size(), 1u);
    EXPECT_EQ(stack.pirepMarkerBuilds(), 2);
}

} // namespace
} // namespace qm
