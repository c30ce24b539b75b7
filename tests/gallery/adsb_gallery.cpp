// The ADS-B settings screen (internet traffic, listening, receiving with FIS-B weather, error) and
// the receiver radar with receiver traffic on the moving map.
#include "gallery/gallery_registry.h"

#include "core/preferences/preferences_store.h"
#include "data/adsb/fisb_nexrad_decoder.h"
#include "data/adsb/gdl90_service.h"
#include "data/adsb/open_sky_service.h"
#include "data/auth/authenticated_http_client.h"
#include "platform/location/location_service.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_network.h"
#include "presentation/adsb/adsb_radar_bloc.h"
#include "presentation/adsb/adsb_settings_screen.h"
#include "presentation/adsb/map_receiver_traffic.h"
#include "presentation/adsb/traffic_bloc.h"
#include "presentation/common/holder_scope.h"
#include "presentation/location/location_bloc.h"
#include "presentation/map/map_screen.h"
#include "presentation/weather/weather_bloc.h"
#include "support/fake_position_source.h"
#include "support/fake_weather_repository.h"
#include "support/receiver_fixture.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QAbstractButton>
#include <QElapsedTimer>
#include <QVBoxLayout>

#include <cmath>

namespace qm::gallery {
namespace {

constexpr double kAdsbGalleryLat = 47.50;
constexpr double kAdsbGalleryLng = -122.30;
// Tall enough to show the whole settings list, status and help included.
constexpr QSize kAdsbTallDesktop{1280, 1560};
constexpr QSize kAdsbTallCompact{400, 2000};

// The process-wide holders of the receiver road, over services that stay on this machine.
struct AdsbGalleryWorld {
    test::TempDir dir;
    ManualClock clock;
    PreferencesStore prefs{dir.filePath(QStringLiteral("preferences.json"))};
    AuthenticatedHttpClient tokens{clock};
    Gdl90Service receiver{clock, Gdl90ServiceOptions::machineLocal()};
    OpenSkyService internet{QStringLiteral("http://127.0.0.1:9"), tokens, clock};
    TrafficBloc traffic{receiver, internet, clock};
    LocationService locationService{clock, [](QObject* parent) {
                                        auto* source = new test::FakePositionSource(parent);
                                        source->answer = test::FakePositionSource::Answer::pending;
                                        return source;
                                    }};
    LocationBloc location{locationService, clock, &receiver};
    WeatherBloc weather{std::make_unique<test::FakeWeatherRepository>(std::make_shared<test::FakeWeatherRepository::Script>()),
                        WeatherBloc::Options{.enableAutoRefresh = false, .isOffline = {}}, clock};
    AdsbRadarBloc radar{receiver, clock};
    QElapsedTimer shown;

    ~AdsbGalleryWorld()
    {
        radar.close();
        weather.close();
        location.close();
        traffic.close();
    }

    Traffic target(const char* icao, const char* callsign, double dLat, double dLng, double altitude, double track,
                   TrafficAlertStatus alert = TrafficAlertStatus::noAlert) const
    {
        Traffic t;
        t.icaoAddress = QString::fromLatin1(icao);
        if (callsign) {
            t.callsign = QString::fromLatin1(callsign);
        }
        t.position = {kAdsbGalleryLat + dLat, kAdsbGalleryLng + dLng};
        t.altitude = altitude;
        t.groundSpeed = 130;
        t.track = track;
        t.alertStatus = alert;
        t.category = TrafficCategory::light;
        t.lastUpdate = clock.now().addSecs(-3);
        return t;
    }
    TrafficMap someTargets(int count) const
    {
        TrafficMap map;
        const Traffic all[] = {target("A1B2C3", "N512SP", 0.12, -0.22, 5100, 90),
                               target("A7C0F1", "ASA331", -0.10, 0.16, 3800, 200, TrafficAlertStatus::trafficAdvisory),
                               target("AB12CD", nullptr, 0.20, 0.24, 7600, 300), target("A00001", "N1234", -0.16, -0.30, 4200, 45),
                               target("A3F001", "SWA1822", 0.30, 0.05, 11000, 170), target("A3F002", "N77QM", -0.28, 0.02, 2500, 10),
                               target("A3F003", "HELI1", 0.05, 0.35, 900, 250)};
        for (int i = 0; i < count && i < static_cast<int>(std::size(all)); ++i) {
            map.put(all[i]);
        }
        return map;
    }
    // FIS-B METARs of a few stations, as the receiver would hand them to the weather holder.
    void hearFisB()
    {
        for (const char* station : {"KSEA", "KBFI", "KPAE", "KRNT", "KTIW", "KOLM"}) {
            weather.add(FisBMetarReceived{QString::fromLatin1(station),
                                          QStringLiteral("METAR %1 181753Z 18008KT 10SM FEW045 BKN250 12/06 A3002").arg(QLatin1String(station)),
                                          clock.now()});
        }
    }
    // A shower line of regional radar blocks south-west of the aircraft, heaviest in its core.
    void hearRadar()
    {
        const int row0 = static_cast<int>(std::floor((kAdsbGalleryLat - 0.45) * 15));
        const int column0 = static_cast<int>(std::floor((kAdsbGalleryLng - 1.3 + 360.0) / 0.8));
        for (int r = 0; r < 10; ++r) {
            for (int c = 0; c < 5; ++c) {
                auto block = FisbNexradDecoder::buildBlock((row0 + r) * 450 + column0 + c, false, 0, false);
                for (int k = 0; k < 128; ++k) {
                    // Distance of the bin from a tilted core line, in bins.
                    const double x = c * 32 + (k % 32);
                    const double y = r * 4 + (3 - k / 32);
                    const double d = std::abs(x - 80 - 0.9 * y) + 0.9 * std::abs(y - 20);
                    block->bins[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(std::clamp(7 - int(d / 4.5), 0, 7));
                }
                FisbNexradFrame frame;
                frame.blocks = {*block};
                frame.hour = clock.now().time().hour();
                frame.minute = clock.now().time().minute();
                Q_EMIT receiver.fisBService().nexradStream(frame);
            }
        }
    }
};

AdsbSettingsScreen* settingsScreen(GalleryCanvas& canvas, AdsbGalleryWorld& world)
{
    auto* screen = new AdsbSettingsScreen({world.traffic, world.location, world.weather, world.radar, world.prefs, world.clock});
    canvas.setContent(screen);
    return screen;
}

void receivingState(AdsbGalleryWorld& world)
{
    world.hearFisB();
    world.traffic.emit(world.traffic.state().copyWith({.traffic = world.someTargets(7),
                                                        .connectionState = Gdl90ConnectionState::connected,
                                                        .activeSource = TrafficSource::gdl90,
                                                        .receiverGpsValid = true,
                                                        .receiverAddress = QStringLiteral("192.168.10.1"),
                                                        .lastHeartbeat = world.clock.now()}));
    LocationState located = world.location.state();
    located.hasOwnshipGps = true;
    world.location.emit(located);
}

} // namespace

QM_GALLERY_ENTRIES(adsb)
{
    registry.add(QStringLiteral("adsb_settings"), QStringLiteral("internet"), {kDesktop, kAdsbTallCompact}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<AdsbGalleryWorld>());
        settingsScreen(canvas, *world); // first visit: internet traffic starts
        world->traffic.emit(world->traffic.state().copyWith({.traffic = world->someTargets(5), .lastHeartbeat = world->clock.now().addSecs(-12)}));
    });
    registry.add(QStringLiteral("adsb_settings"), QStringLiteral("listening"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<AdsbGalleryWorld>());
        world->prefs.setString(QStringLiteral("traffic_source"), QStringLiteral("gdl90"));
        world->prefs.setInt(QStringLiteral("adsb_port"), test::freeUdpPorts(1).value(0));
        auto* screen = settingsScreen(canvas, *world);
        canvas.afterShow([screen] {
            if (auto* advanced = screen->findChild<QAbstractButton*>(QStringLiteral("key_adsb_advanced"))) {
                advanced->click();
            }
        });
    });
    registry.add(QStringLiteral("adsb_settings"), QStringLiteral("receiving"), {kAdsbTallDesktop, kAdsbTallCompact}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<AdsbGalleryWorld>());
        world->prefs.setString(QStringLiteral("traffic_source"), QStringLiteral("gdl90"));
        world->prefs.setString(QStringLiteral("gps_source"), QStringLiteral("gdl90"));
        world->prefs.setBool(QStringLiteral("adsb_auto_connect"), false);
        settingsScreen(canvas, *world);
        receivingState(*world);
    });
    registry.add(QStringLiteral("adsb_settings"), QStringLiteral("error"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<AdsbGalleryWorld>());
        world->prefs.setString(QStringLiteral("traffic_source"), QStringLiteral("gdl90"));
        world->prefs.setBool(QStringLiteral("adsb_auto_connect"), false);
        settingsScreen(canvas, *world);
        world->traffic.emit(world->traffic.state().copyWith(
            {.connectionState = Gdl90ConnectionState::error,
             .activeSource = TrafficSource::gdl90,
             .errorMessage = QStringLiteral("Port 4000 is already in use. Close other aviation apps and retry.")}));
    });
    registry.add(QStringLiteral("adsb_radar_layer"), QStringLiteral("receiver_radar_and_traffic"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<AdsbGalleryWorld>());
        world->prefs.setDouble(QStringLiteral("map_latitude"), kAdsbGalleryLat);
        world->prefs.setDouble(QStringLiteral("map_longitude"), kAdsbGalleryLng);
        world->prefs.setDouble(QStringLiteral("map_zoom"), 8.6);
        world->prefs.setBool(QStringLiteral("show_adsb_radar"), true);
        world->prefs.setBool(QStringLiteral("show_traffic"), true);
        world->prefs.setBool(QStringLiteral("adsb_auto_connect"), false);
        auto* network = canvas.keep(std::make_unique<TileNetwork>());
        auto* cache = canvas.keep(std::make_unique<TileImageCache>());
        auto* endpoints = canvas.keep(std::make_unique<Endpoints>());
        endpoints->streetMapTiles = QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png");
        auto* host = new QWidget;
        auto* scope = new HolderScope(host);
        scope->adopt(world->location);
        auto* layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* screen = new MapScreen(MapScreenServices{*network, *cache, world->clock, world->prefs, *endpoints, world->dir.path(), nullptr},
                                     MapRouteArgs{}, host);
        layout->addWidget(screen);
        new MapReceiverTraffic(*screen, world->traffic, world->radar);
        canvas.setContent(host);
        canvas.afterShow([world] {
            QCoreApplication::processEvents();
            world->radar.add(SetAdsbRadarLayerVisible{true});
            world->hearRadar();
            world->clock.advance(AdsbRadarBloc::kCoalesceMs); // the burst goes out as one snapshot
            receivingState(*world);
            world->shown.start();
        });
        canvas.waitFor([world] { return world->shown.isValid() && world->shown.elapsed() > 1500; });
    });
}

} // namespace qm::gallery
