/*
 * Drives the map layer controller through its public calls and checks what it requests, stores and
 * reports as health. The fixture supplies callbacks that write requests to log, a wind source that
 * answers on demand, a manual clock and a preferences file in a temporary directory. A test fills
 * preferences and connections first, since make() hands them over, then usually calls restore()
 * and changes the view, switches or holder states. Debounced loads need the clock advanced,
 * whereas work put off until after the first frame needs processEvents().
 */
#include "core/preferences/preferences_store.h"
#include "presentation/map/map_layer_controller.h"
#include "support/coroutine_gate.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace qm {
namespace {

// A wind source whose fetches wait until the test answers them.
class ControllerFakeWind : public MapWindGridSource {
public:
    // Cuts the area to 20 to 55 N and 134 to 60 W. An area outside that box comes out inverted or
    // flat and gives no value: 56 to 60 N becomes south 56, north 55.
    std::optional<LatLngBounds> clampToCoverage(const LatLngBounds& area) const override
    {
        LatLngBounds c{std::max(area.south, 20.0), std::max(area.west, -134.0), std::min(area.north, 55.0), std::min(area.east, -60.0)};
        if (c.south >= c.north || c.west >= c.east) {
            return std::nullopt;
        }
        return c;
    }
    // Adds the area's full height and width on each side, so the result is three times as tall and
    // wide: 40 to 41 N becomes 39 to 42 N.
    LatLngBounds padSnapped(const LatLngBounds& area) const override
    {
        const double h = area.north - area.south;
        const double w = area.east - area.west;
        return {area.south - h, area.west - w, area.north + h, area.east + w};
    }
    // Never reports a cached grid, so each grid has to come from getWindGrid and the length of
    // hours counts the fetches.
    std::optional<Cached> find(int, const QString&, qint64, const LatLngBounds&, double) override { return std::nullopt; }
    void put(std::shared_ptr<const MapWindGrid>, const LatLngBounds&, int, const QString&, qint64, double) override { ++puts; }
    // Records the request before suspending, so a test can check hour and level while the answer
    // is still outstanding. failNext is read only once the gate opens, so it also decides the
    // outcome of fetches already waiting.
    QCoro::Task<std::shared_ptr<const MapWindGrid>> getWindGrid(int hour, WindLevel level, LatLngBounds area) override
    {
        hours.push_back(hour);
        levels.push_back(level);
        // Ownership is shared because answerAll() takes the gates out of the list while this
        // suspended coroutine still uses its own.
        auto gate = std::make_shared<test::CoroutineGate>();
        gates.push_back(gate);
        auto waiting = gate->wait();
        co_await waiting;
        if (failNext) {
            throw std::runtime_error("wind 500");
        }
        auto grid = std::make_shared<MapWindGrid>();
        grid->validTime = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
        co_return grid;
    }
    void answerAll()
    {
        // The list is moved out before any gate opens: opening one resumes the fetch at once, and
        // a new fetch started from there would push to gates and invalidate the loop. Such a fetch
        // stays waiting until the next call.
        auto pending = std::move(gates);
        gates.clear();
        for (auto& gate : pending) {
            gate->open();
        }
    }
    std::vector<int> hours;
    std::vector<WindLevel> levels;
    std::vector<std::shared_ptr<test::CoroutineGate>> gates;
    int puts = 0;
    bool failNext = false;
};

class MapLayerControllerTest : public ::testing::Test {
protected:
    // Each callback adds one line in the exact form the tests compare. arg() prints doubles
    // without trailing zeros and booleans as 0 or 1, hence 50 and not 50.0. The winds aloft and
    // PIREP callbacks leave out their arguments, so tests see only that they were called.
    MapLayerControllerTest()
    {
        m_connections.loadNearbyWeather = [this](double lat, double lng, double radius) {
            log << QStringLiteral("LoadNearbyWeather %1 %2 %3").arg(lat).arg(lng).arg(radius);
        };
        m_connections.loadMetar = [this](QStringList stations) { log << QStringLiteral("LoadMetar ") + stations.join(','); };
        m_connections.loadWindsAloft = [this](double, double, double, int) { log << QStringLiteral("LoadWindsAloft"); };
        m_connections.loadPireps = [this](double, double, double, double) { log << QStringLiteral("LoadPireps"); };
        m_connections.loadSigmets = [this] { log << QStringLiteral("LoadSigmets"); };
        m_connections.loadTfrs = [this] { log << QStringLiteral("LoadTfrs"); };
        m_connections.loadAirspace = [this] { log << QStringLiteral("LoadAirspace"); };
        m_connections.loadObstaclesInView = [this](double s, double w, double n, double e, double zoom) {
            log << QStringLiteral("LoadObstaclesInView %1 %2 %3 %4 %5").arg(s).arg(w).arg(n).arg(e).arg(zoom);
        };
        m_connections.toggleConvective = [this](bool on) { log << QStringLiteral("ToggleConvective %1").arg(on); };
        m_connections.startAutoTraffic = [this](LatLng c, bool fallback) {
            log << QStringLiteral("StartAutoTraffic %1 %2 %3").arg(c.latitude).arg(c.longitude).arg(fallback);
        };
        m_connections.setAdsbRadarLayerVisible = [this](bool on) { log << QStringLiteral("SetAdsbRadarLayerVisible %1").arg(on); };
        m_connections.wind = &wind;
    }

    // The lambda reads viewport when it is called, so a later setView() needs no new controller. A
    // second make() destroys the previous controller, and references to it must not be used
    // afterwards.
    MapLayerController& make(std::vector<MapOverlayInfo> overlays = {})
    {
        m_controller = std::make_unique<MapLayerController>(prefs, clock, m_connections, [this] { return viewport; });
        m_controller->setOverlays(std::move(overlays));
        return *m_controller;
    }

    // Only changes what the controller will read; a test that wants a reaction to the move calls
    // onCameraChanged() itself.
    void setView(double south, double west, double north, double east, double zoom)
    {
        viewport = MapViewport{{south, west, north, east}, zoom, {(south + north) / 2, (west + east) / 2}};
    }

    // Has to stay above prefs, whose initialiser calls dir.filePath(); members are initialised in
    // the order they are declared.
    test::TempDir dir;
    PreferencesStore prefs{dir.filePath(QStringLiteral("prefs.json"))};
    ManualClock clock;
    ControllerFakeWind wind;
    std::optional<MapViewport> viewport;
    QStringList log;
    MapLayerConnections m_connections;
    // Declared last, so it is destroyed first, while the preferences, clock, wind source and log
    // it was given still exist.
    std::unique_ptr<MapLayerController> m_controller;
};

TEST_F(MapLayerControllerTest, AFreshInstallRestoresTheDefaultsAndStartsTheReceiverWithoutInternet)
{
    MapLayerController& layers = make({{QStringLiteral("sat"), QStringLiteral("Satellite"), false, 0.75}});
    layers.restore();
    QCoreApplication::processEvents();
    const MapLayerSwitches& on = layers.switches();
    EXPECT_TRUE(on.showAirspace && on.showUserWaypoints && on.showBreadcrumbs && on.showTrackVector);
    EXPECT_FALSE(on.showTraffic || on.showTfrs || on.showSigmets || on.showPireps || on.showMetars || on.showTerrain ||
                 on.showFuelPrices || on.showObstacles || on.showSua || on.showWeatherRadar || on.showInfoBoxes);
    EXPECT_DOUBLE_EQ(on.sigmetOpacity, 0.4);
    EXPECT_EQ(layers.settings().fuelPriceType, QStringLiteral("100LL"));
    EXPECT_EQ(layers.settings().windLevel, WindLevel::surface);
    // Nothing is stored for this overlay, so the opacity is the 0.75 it was described with.
    EXPECT_DOUBLE_EQ(layers.settings().overlayOpacity.value(QStringLiteral("sat")), 0.75);
    // No camera yet: the fixed centre; the airspace load goes at once, the traffic start after the frame.
    EXPECT_EQ(log, (QStringList{QStringLiteral("SetAdsbRadarLayerVisible 0"), QStringLiteral("LoadAirspace"),
                                 QStringLiteral("StartAutoTraffic 39.8283 -98.5795 0")}));
}

TEST_F(MapLayerControllerTest, TheMetarTypeMigratesFromTheLegacyKeyAndOffRemovesIt)
{
    // A stored type beats the legacy flag. The flag alone, when true, gives flightCategories and
    // is written under the new key; when false it gives nothing and writes nothing. An unknown
    // type switches the layer off but stays in the store.
    const struct {
        std::optional<QString> type;
        std::optional<bool> legacy;
        std::optional<MetarOverlayType> restored;
        std::optional<QString> storedAfter;
    } cases[] = {
        {std::nullopt, true, MetarOverlayType::flightCategories, QStringLiteral("flightCategories")},
        {QStringLiteral("ceilings"), true, MetarOverlayType::ceilings, QStringLiteral("ceilings")},
        {std::nullopt, false, std::nullopt, std::nullopt},
        {QStringLiteral("bogus"), std::nullopt, std::nullopt, QStringLiteral("bogus")},
    };
    for (const auto& c : cases) {
        // The store is shared by all the cases, so a key left by the previous one would decide
        // this one.
        prefs.clear();
        if (c.type) {
            prefs.setString(QStringLiteral("metar_overlay_type"), *c.type);
        }
        if (c.legacy) {
            prefs.setBool(QStringLiteral("show_flight_categories"), *c.legacy);
        }
        MapLayerPreferences store(prefs);
        const MapLayerSettings settings = store.restore({});
        EXPECT_EQ(settings.metarOverlayType, c.restored);
        EXPECT_EQ(settings.switches.showMetars, c.restored.has_value());
        EXPECT_EQ(prefs.getString(QStringLiteral("metar_overlay_type")), c.storedAfter);
    }
    prefs.clear();
    prefs.setString(QStringLiteral("metar_overlay_type"), QStringLiteral("temperature"));
    MapLayerController& layers = make();
    layers.restore();
    layers.setMetarOverlay(false);
    EXPECT_FALSE(prefs.containsKey(QStringLiteral("metar_overlay_type")));
    // Off has removed the stored temperature, so switching on again cannot bring that type back.
    layers.setMetarOverlay(true);
    EXPECT_EQ(layers.settings().metarOverlayType, MetarOverlayType::flightCategories) << "on always starts with categories";
    EXPECT_EQ(prefs.getString(QStringLiteral("metar_overlay_type")), QStringLiteral("flightCategories"));
    // Runs the work that restore() put off while the controller is still alive.
    QCoreApplication::processEvents();
}

TEST_F(MapLayerControllerTest, TheTrafficStartFollowsTheSwitchTheReceiverAndTheAutoConnectKey)
{
    // The last digit expected is the internet fallback and follows the traffic switch. With
    // traffic off, a missing auto-connect key still starts the receiver, and only an explicit
    // false prevents it. With traffic on, the start goes out even when auto-connect is false.
    const struct {
        const char* what;
        bool showTraffic;
        std::optional<bool> autoConnect;
        bool active, autoMode, fallback;
        const char* expected;
    } cases[] = {
        {"auto-connect off and traffic off: nothing", false, false, false, false, false, nullptr},
        {"auto-connect absent: receiver only", false, std::nullopt, false, false, false, "StartAutoTraffic 40 -100 0"},
        {"traffic on: with internet", true, false, false, false, false, "StartAutoTraffic 40 -100 1"},
        {"running auto without internet and traffic on: again with internet", true, std::nullopt, true, true, false,
         "StartAutoTraffic 40 -100 1"},
        {"a source runs and traffic is off: nothing", false, true, true, true, false, nullptr},
    };
    for (const auto& c : cases) {
        prefs.clear();
        log.clear();
        prefs.setBool(QStringLiteral("show_traffic"), c.showTraffic);
        if (c.autoConnect) {
            prefs.setBool(QStringLiteral("adsb_auto_connect"), *c.autoConnect);
        }
        // The centre of this view is 40, -100, the position in the expected lines.
        setView(39.5, -100.5, 40.5, -99.5, 8);
        MapLayerController& layers = make();
        MapHolderStates states;
        states.trafficHasActiveSource = c.active;
        states.trafficAutoMode = c.autoMode;
        states.trafficInternetFallback = c.fallback;
        // Has to come before restore(), so that the decision to start already knows whether a
        // source is running.
        layers.setHolderStates(states);
        layers.restore();
        QCoreApplication::processEvents();
        // restore() logs other requests too, so only the traffic lines are compared; the list
        // equality also rules out a second start.
        const QStringList starts = log.filter(QStringLiteral("StartAutoTraffic"));
        if (c.expected) {
            EXPECT_EQ(starts, QStringList{QString::fromLatin1(c.expected)}) << c.what;
        } else {
            EXPECT_TRUE(starts.isEmpty()) << c.what;
        }
    }
}

TEST_F(MapLayerControllerTest, ARegionalViewAsksForNearbyWeatherHalfASecondAfterTheLastCameraChange)
{
    prefs.setString(QStringLiteral("metar_overlay_type"), QStringLiteral("flightCategories"));
    MapLayerController& layers = make();
    layers.restore();
    log.clear();
    setView(40.0, -100.0, 40.5, -99.5, 9);
    layers.onCameraChanged();
    clock.advance(300);
    layers.onCameraChanged();
    // 799 ms have passed since the first change but only 499 since the second, so silence here
    // proves that the second change restarted the 500 ms wait.
    clock.advance(499);
    EXPECT_TRUE(log.filter(QStringLiteral("LoadNearbyWeather")).isEmpty());
    clock.advance(1);
    // The centre of the view is 40.25, -99.75. Comparing the whole log also shows that this view
    // asks for no station list.
    EXPECT_EQ(log, (QStringList{QStringLiteral("LoadNearbyWeather 40.25 -99.75 50"), QStringLiteral("LoadWindsAloft")}));
    // The work put off by restore() runs only now, after the comparison, so its lines could not
    // disturb the log above.
    QCoreApplication::processEvents();
}

TEST_F(MapLayerControllerTest, AWideViewAsksForSampledStationsAndFallsBackToARadiusWithoutThem)
{
    prefs.setString(QStringLiteral("metar_overlay_type"), QStringLiteral("flightCategories"));
    // Identifiers are trimmed and upper-cased, and empty ones are dropped: the three candidates
    // give KDEN and KCOS.
    std::vector<MetarStationCandidate> stations = {{QStringLiteral(" kden "), 39.8, -104.7}, {QStringLiteral(""), 40, -100},
        {QStringLiteral("KCOS"), 38.8, -104.7}};
    // Captures stations by reference, so clearing the vector further down makes the next lookup
    // come back empty.
    m_connections.icaoStationsInBounds = [&stations](LatLngBounds) -> QCoro::Task<std::vector<MetarStationCandidate>> {
        co_return stations;
    };
    MapLayerController& layers = make();
    layers.restore();
    // Set after restore() but before the event loop runs, so the load that was put off already
    // sees this wide view.
    setView(36, -108, 44, -100, 6);
    QCoreApplication::processEvents(); // the forced load after the first frame
    ASSERT_TRUE(test::waitUntil([this] { return !log.filter(QStringLiteral("LoadMetar")).isEmpty(); }));
    EXPECT_EQ(log.filter(QStringLiteral("LoadMetar")), QStringList{QStringLiteral("LoadMetar KDEN,KCOS")});
    EXPECT_EQ(*layers.significantStations(), (QSet<QString>{QStringLiteral("KDEN"), QStringLiteral("KCOS")}));

    stations.clear();
    log.clear();
    layers.retryMetarOverlay();
    ASSERT_TRUE(test::waitUntil([this] { return !log.filter(QStringLiteral("LoadNearbyWeather")).isEmpty(); }));
    // No stations were found, so the centre of the view is used: (36 + 44) / 2 = 40 and (-108 -
    // 100) / 2 = -104, with a radius of 200.
    EXPECT_EQ(log.filter(QStringLiteral("LoadNearbyWeather")), QStringList{QStringLiteral("LoadNearbyWeather 40 -104 200")});
    // The set is unset rather than empty, which keeps "no sampling in force" apart from "no
    // station matches".
    EXPECT_FALSE(layers.significantStations().has_value());
}

TEST_F(MapLayerControllerTest, TheWindGridStaysInsideItsMarginsRefetchesOnZoomAndDropsLateAnswers)
{
    prefs.setBool(QStringLiteral("show_overlay_wind"), true);
    setView(40, -100, 41, -99, 6.0);
    MapLayerController& layers = make({{QStringLiteral("wind"), QStringLiteral("Wind (Animated)"), true, 0.85}});
    layers.restore();
    ASSERT_EQ(wind.hours.size(), 1u) << "restored on: loaded at once";
    wind.answerAll();
    // Checked with no event loop run in between: opening the gate resumes the fetch directly.
    ASSERT_TRUE(layers.windGrid());
    EXPECT_EQ(layers.windHealth(), LayerHealth::ok);

    // The grid is 3 x 3 degrees around the view: a pan of half a degree stays inside the margins.
    setView(40.5, -99.5, 41.5, -98.5, 6.0);
    // The grid covers 39 to 42 N and 101 to 98 W, and the moved view ends at 41.5 N and 98.5 W, so
    // no fetch is due.
    layers.onCameraChanged();
    clock.advance(600);
    EXPECT_EQ(wind.hours.size(), 1u);
    // The bounds are the same as before, so only the change of zoom can cause the second fetch.
    setView(40.5, -99.5, 41.5, -98.5, 7.5);
    layers.onCameraChanged();
    clock.advance(600);
    ASSERT_EQ(wind.hours.size(), 2u) << "zoom 6.0 to 7.5 refetches";

    // The level changes while that fetch waits: its answer is dropped, the new level's shown.
    layers.setWindLevel(WindLevel::mb500);
    // The clock has not moved: a change of level fetches at once, without the wait that follows a
    // camera change.
    ASSERT_EQ(wind.hours.size(), 3u);
    EXPECT_EQ(wind.levels.back(), WindLevel::mb500);
    const int putsBefore = wind.puts;
    // answerAll() emptied the list earlier, so gates[0] belongs to the zoom fetch and gates[1] to
    // the one for mb500.
    wind.gates[0]->open();
    EXPECT_EQ(wind.puts, putsBefore) << "the older answer is dropped";
    // The grid shown earlier was for the previous level, so nothing may be shown until the mb500
    // answer arrives.
    EXPECT_FALSE(layers.windGrid());
    wind.answerAll();
    EXPECT_TRUE(layers.windGrid());

    // +50 h: wind asks for hour 48 (cloud grids stop at 36).
    MapHolderStates states = layers.holders();
    // Starts from the controller's current states, so the forecast offset is the only thing that
    // changes.
    states.forecastOffsetMinutes = 50 * 60;
    layers.setHolderStates(states);
    clock.advance(600);
    EXPECT_EQ(wind.hours.back(), 48);
    // Minutes are rounded to the nearest hour, halves up, and then capped: 89 gives 1, 90 gives 2,
    // and 50 hours stop at 36.
    EXPECT_EQ(MapLayerController::forecastHour(50 * 60, 36), 36);
    EXPECT_EQ(MapLayerController::forecastHour(89, 36), 1);
    EXPECT_EQ(MapLayerController::forecastHour(90, 36), 2);

    // The fetch for hour 48 is still waiting, so setting the flag now makes that one throw.
    wind.failNext = true;
    wind.answerAll();
    EXPECT_EQ(layers.windHealth(), LayerHealth::error);
    EXPECT_TRUE(layers.isErrored(QStringLiteral("wind")));
    wind.failNext = false;
    layers.retryWind();
    wind.answerAll();
    EXPECT_EQ(layers.windHealth(), LayerHealth::ok);
}

TEST_F(MapLayerControllerTest, ObstaclesCoverTheViewGrownByAFifthAndHawaiiIsOutsideCoverage)
{
    MapLayerController& layers = make();
    layers.restore();
    setView(40, -100, 41, -99, 11);
    log.clear();
    layers.setObstacles(true);
    // The view is one degree each way, so a fifth adds 0.2 on each side: 40 to 41 becomes 39.8 to
    // 41.2, and -100 to -99 becomes -100.2 to -98.8.
    EXPECT_EQ(log, QStringList{QStringLiteral("LoadObstaclesInView 39.8 -100.2 41.2 -98.8 11")});
    // A view is outside when it misses the box in either direction; merely touching the box still
    // counts as inside.
    const struct {
        LatLngBounds view;
        bool outside;
    } cases[] = {
        {{19, -160, 20.9, -154}, true},   // Hawaii
        {{19, -160, 21.0, -154}, true},   // touches only in latitude, still west of the box
        {{19, -128, 21.0, -127.5}, false}, // touches the box's corner
        {{56, -100, 60, -90}, true},
        {{30, -100, 40, -90}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MapLayerController::isOutsideConus(c.view), c.outside) << c.view.north << " " << c.view.west;
    }
    setView(19, -160, 20.9, -154, 7);
    layers.onCameraChanged();
    // Holds before the clock moves, so coverage is judged on the camera change itself and not
    // after the debounce.
    EXPECT_TRUE(layers.outsideConus());
    clock.advance(400);
    QCoreApplication::processEvents();
}

TEST_F(MapLayerControllerTest, AFuelChipTappedDuringALoadReloadsTheChosenFuelOnceTheLoadEnds)
{
    auto gate = std::make_shared<test::CoroutineGate>();
    QStringList asked;
    // The fuel is recorded before the size check, so only the first call waits at the gate and
    // later ones answer straight away.
    m_connections.cheapestFuelPrices = [&asked, gate](QString fuel) -> QCoro::Task<QHash<QString, double>> {
        asked << fuel;
        if (asked.size() == 1) {
            auto waiting = gate->wait();
            co_await waiting;
        }
        // The two fuels have different prices, so the price shown tells which load filled the map.
        co_return QHash<QString, double>{{QStringLiteral("KAPA"), fuel == QStringLiteral("JET-A") ? 6.10 : 7.25}};
    };
    m_connections.airportLocations = [](QSet<QString> ids) -> QCoro::Task<QHash<QString, LatLng>> {
        QHash<QString, LatLng> out;
        for (const QString& id : ids) {
            out.insert(id, {39.57, -104.85});
        }
        co_return out;
    };
    MapLayerController& layers = make();
    layers.restore();
    layers.setFuelPrices(true);
    EXPECT_EQ(layers.fuelPricesHealth(), LayerHealth::loading);
    // Arrives while the 100LL load is held at the gate: the choice is kept, but its own load has
    // to wait for that one to end.
    layers.chooseFuelType(QStringLiteral("JET-A"));
    EXPECT_EQ(asked, QStringList{QStringLiteral("100LL")}) << "no second load while one runs";
    gate->open();
    // Stops at the first non-empty list it sees, so a 100LL result put on the map in between could
    // be caught by the price check below.
    ASSERT_TRUE(test::waitUntil([&layers] { return !layers.fuelPrices().empty(); }));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("100LL"), QStringLiteral("JET-A")}));
    ASSERT_EQ(layers.fuelPrices().size(), 1u);
    EXPECT_DOUBLE_EQ(layers.fuelPrices().front().price, 6.10) << "never the 100LL price under the JET-A chip";
    EXPECT_EQ(prefs.getString(QStringLiteral("fuel_price_type")), QStringLiteral("JET-A"));
}

TEST_F(MapLayerControllerTest, HealthFollowsTheHoldersStatusesAsTheRulesSay)
{
    MapLayerController& layers = make();
    MapHolderStates s;
    s.metarStatus = MapHolderStatus::loaded;
    s.metarsEmpty = true;
    // TFRs and SIGMETs get the same input, a failed load with data still held, yet follow
    // different rules: TFRs stay ok while SIGMETs report the error.
    s.tfrStatus = MapHolderStatus::error;
    s.tfrsEmpty = false;
    s.sigmetStatus = MapHolderStatus::error;
    s.sigmetsEmpty = false;
    s.pirepStatus = MapHolderStatus::initial;
    layers.setHolderStates(s);
    EXPECT_EQ(layers.metarHealth(), LayerHealth::ok) << "an empty map after a load shows no spinner";
    EXPECT_EQ(layers.tfrHealth(), LayerHealth::ok) << "TFRs still held stay healthy";
    EXPECT_EQ(layers.sigmetHealth(), LayerHealth::error);
    EXPECT_EQ(layers.pirepHealth(), LayerHealth::loading);
    // The status is still error; losing the held TFRs is all that turns the health bad.
    s.tfrsEmpty = true;
    layers.setHolderStates(s);
    EXPECT_EQ(layers.tfrHealth(), LayerHealth::error);
    // Ten tile errors are enough to mark the overlay as failed; the test does not pin the exact
    // threshold.
    for (int i = 0; i < 10; ++i) {
        layers.recordTileError(QStringLiteral("weather_radar"));
    }
    EXPECT_EQ(layers.overlayHealth(QStringLiteral("weather_radar")), LayerHealth::error);
    // Switching the layer on gives it a fresh start: the counted tile errors no longer hold it in
    // error, its retry nonce goes up to 1 and a fetch time is recorded.
    layers.setWeatherRadar(true);
    EXPECT_EQ(layers.overlayHealth(QStringLiteral("weather_radar")), LayerHealth::ok);
    EXPECT_EQ(layers.retryNonces().value(QStringLiteral("weather_radar")), 1);
    EXPECT_TRUE(layers.fetchedAt(QStringLiteral("weather_radar")).has_value());
}

} // namespace
} // namespace qm
