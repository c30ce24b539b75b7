// The weather screen (wide, narrow, loading, no location, error, search), the station details
// sheet, the three cards, the METAR marker kinds on a map and the runway diagram's entries. Every
// report is read from its own text.
#include "gallery/gallery_registry.h"
#include "gallery/gallery_weather_fixtures.h"

#include "platform/location/location_service.h"
#include "platform/map/map_view.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_network.h"
#include "presentation/common/holder_scope.h"
#include "presentation/location/location_bloc.h"
#include "presentation/weather/metar_card.h"
#include "presentation/weather/metar_overlay_marker.h"
#include "presentation/weather/runway_diagram.h"
#include "presentation/weather/station_details_sheet.h"
#include "presentation/weather/taf_card.h"
#include "presentation/weather/weather_bloc.h"
#include "presentation/weather/weather_screen.h"
#include "presentation/weather/winds_aloft_card.h"
#include "support/fake_position_source.h"
#include "support/fake_weather_repository.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qm::gallery {
namespace {

constexpr qint64 kWxGalleryNowMs = 1'751'652'600'000; // 2025-07-04 18:10 UTC
const LatLng kWxGalleryHere{47.45, -122.31};

// A station's METAR from its raw report: `report` is what follows the day-time group, which is
// made `minutesOld` before the gallery's time.
Metar wxGalleryMetar(const char* id, LatLng at, int minutesOld, const char* report)
{
    const QDateTime observed = QDateTime::fromMSecsSinceEpoch(kWxGalleryNowMs - minutesOld * 60'000LL, Qt::UTC);
    const QString raw = QStringLiteral("METAR %1 %2Z %3")
                            .arg(QString::fromLatin1(id), observed.toString(QStringLiteral("ddHHmm")), QString::fromLatin1(report));
    return galleryMetarFromRaw(raw, at, kWxGalleryNowMs);
}

std::vector<Metar> wxGalleryMetars()
{
    return {
        wxGalleryMetar("KSEA", {47.45, -122.31}, 17, "20009KT 10SM FEW025 BKN045 18/11 A3001 RMK AO2"),
        wxGalleryMetar("KBFI", {47.53, -122.30}, 12, "19012G20KT 6SM -RA SCT018 OVC028 16/13 A3001 RMK AO2"),
        wxGalleryMetar("KRNT", {47.49, -122.22}, 25, "17006KT 2 1/2SM BR BKN008 OVC015 14/13 A3001 RMK AO2"),
        wxGalleryMetar("KPAE", {47.91, -122.28}, 72, "00000KT 3/4SM FG OVC003 12/12 A3001 RMK AO2"),
        wxGalleryMetar("KTIW", {47.27, -122.58}, 8, "24015G28KT 10SM VCTS BKN050CB 24/14 A3001 RMK AO2"),
    };
}

// The forecasts as issued at 1720Z for the gallery's afternoon: KSEA with a shower spell and
// mist overnight, KPAE in fog lifting to mist with a chance of thunderstorms.
std::vector<Taf> wxGalleryTafs()
{
    return {galleryTafFromRaw(QStringLiteral("TAF KSEA 041720Z 0418/0524 20009KT P6SM FEW025 BKN045 TEMPO 0420/0423 4SM -SHRA BKN025\n"
                                             "  FM050300 18006KT 5SM BR OVC012\n  FM051200 VRB04KT P6SM SCT020"),
                              {47.45, -122.31}, kWxGalleryNowMs),
            galleryTafFromRaw(QStringLiteral("TAF KPAE 041720Z 0418/0518 00000KT 1/2SM FG OVC003 BECMG 0420/0422 3SM BR OVC008 "
                                             "PROB30 0500/0504 TSRA"),
                              {47.91, -122.28}, kWxGalleryNowMs)};
}

// The 1200Z winds and temperatures aloft bulletin valid at 1800Z; YKM is high enough to have no
// 3,000 ft level.
const char* const kWxGalleryWindsBulletin = "DATA BASED ON 041200Z\n"
                                            "VALID 041800Z   FOR USE 1400-2100Z. TEMPS NEG ABV 24000\n"
                                            "FT  3000    6000    9000   12000   18000   24000  30000  34000  39000\n"
                                            "SEA 2012 2322+08 2534+02 2648-06 2765-19 2785-31 781044 780952 990056\n"
                                            "YKM      2515+12 2626+05 2738-02 2758-17 2778-29 279943 289651 299258";

std::vector<WindsAloftForecast> wxGalleryWinds()
{
    const QString bulletin = QString::fromLatin1(kWxGalleryWindsBulletin);
    return {galleryWindsFromBulletin(bulletin, QStringLiteral("SEA"), {47.45, -122.31}, kWxGalleryNowMs),
            galleryWindsFromBulletin(bulletin, QStringLiteral("YKM"), {46.57, -120.54}, kWxGalleryNowMs)};
}

Sigmet wxGalleryAirmet()
{
    Sigmet s = gallerySigmetFromRaw(QStringLiteral("WAUS46 KKCI 041445\nSFOS WA 041445\nAIRMET SIERRA UPDT 3 FOR IFR AND MTN OBSCN VALID "
                                                   "UNTIL 042100\nAIRMET IFR...WA OR\nFROM 40NW HQM TO 30E SEA TO 30SW YKM TO 40S HQM\n"
                                                   "CIG BLW 010/VIS BLW 3SM BR/FG. CONDS ENDG 21Z."),
                                    kWxGalleryNowMs);
    // The area is the bulletin's "FROM ... TO ..." points drawn as the service sends them.
    s.geometry = QJsonObject{{QStringLiteral("type"), QStringLiteral("Polygon")},
                             {QStringLiteral("coordinates"),
                              QJsonArray{QJsonArray{QJsonArray{-123.5, 46.8}, QJsonArray{-121.2, 46.8}, QJsonArray{-121.2, 48.4},
                                                    QJsonArray{-123.5, 48.4}, QJsonArray{-123.5, 46.8}}}}};
    return s;
}

// A weather screen with its location holder, a scripted repository, all on one manual clock.
struct WxGalleryWorld {
    ManualClock clock{kWxGalleryNowMs};
    std::shared_ptr<test::FakeWeatherRepository::Script> script = std::make_shared<test::FakeWeatherRepository::Script>();
    LocationService service{clock, [](QObject* parent) {
                                auto* source = new test::FakePositionSource(parent);
                                source->answer = test::FakePositionSource::Answer::pending;
                                return source;
                            }};
    LocationBloc location{service, clock};

    WxGalleryWorld()
    {
        script->nearby = [](LatLng, double) { return Result<std::vector<Metar>>(wxGalleryMetars()); };
        script->metars = [](const QStringList& ids) {
            std::vector<Metar> out;
            for (const Metar& m : wxGalleryMetars()) {
                if (ids.contains(m.stationId)) {
                    out.push_back(m);
                }
            }
            return Result<std::vector<Metar>>(out);
        };
        script->tafs = [](const QStringList&) { return Result<std::vector<Taf>>(wxGalleryTafs()); };
        script->winds = [](LatLng) { return Result<std::vector<WindsAloftForecast>>(wxGalleryWinds()); };
        script->sigmets = [] { return Result<std::vector<Sigmet>>(std::vector<Sigmet>{wxGalleryAirmet()}); };
    }
    ~WxGalleryWorld()
    {
        script->hold = false;
        script->gate.open();
        location.close();
    }
    void here()
    {
        LocationState s;
        s.status = LocationStatus::tracking;
        s.position = kWxGalleryHere;
        location.emit(s);
    }
    // The screen under a host whose scope holds the location holder.
    WeatherScreen* screen(GalleryCanvas& canvas)
    {
        auto* host = new QWidget;
        auto* scope = new HolderScope(host);
        scope->adopt(location);
        auto* column = new QVBoxLayout(host);
        column->setContentsMargins(0, 0, 0, 0);
        auto* screen = new WeatherScreen({std::make_unique<test::FakeWeatherRepository>(script), nullptr, &clock});
        column->addWidget(screen);
        canvas.setContent(host);
        return screen;
    }
};

QWidget* wxGalleryPage(QWidget* content, const char* name)
{
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    page->setAttribute(Qt::WA_StyledBackground);
    page->setStyleSheet(QStringLiteral("#%1 { background: #0F172A; }").arg(QString::fromLatin1(name)));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(content);
    column->addStretch();
    return page;
}

RunwayDiagram::Inputs wxDiagramInputs(std::optional<double> bearing, bool right)
{
    RunwayDiagram::Inputs in;
    Runway a;
    a.baseEndId = QStringLiteral("9");
    a.recipEndId = QStringLiteral("27");
    a.baseHeading = 90;
    Runway b;
    b.baseEndId = QStringLiteral("16");
    b.recipEndId = QStringLiteral("34");
    b.baseHeading = 160;
    in.picture.runways = {a, b};
    in.picture.recommendedEnd = QStringLiteral("27");
    in.picture.recommendedHeading = 270;
    in.picture.rightTraffic = right;
    in.picture.windDirection = 250;
    in.picture.windSpeed = 12.4;
    in.picture.approachBearing = bearing;
    in.headwind = 11.7;
    in.crosswind = -4.2;
    in.patternAltitudeAgl = 1000;
    in.fieldElevation = 433;
    return in;
}

} // namespace

QM_GALLERY_ENTRIES(weather)
{
    const auto loaded = [](bool search) {
        return [search](GalleryCanvas& canvas) {
            auto* world = canvas.keep(std::make_unique<WxGalleryWorld>());
            WeatherScreen* screen = world->screen(canvas);
            canvas.afterShow([world, screen, search] {
                world->here();
                if (search) {
                    screen->openStationSearch();
                    screen->findChild<QLineEdit*>(QStringLiteral("key_weather_search_field"))->setText(QStringLiteral("kpae, ksea"));
                    screen->performSearch();
                }
                world->clock.advance(45'000);
            });
        };
    };
    registry.add(QStringLiteral("weather_screen"), QStringLiteral("loaded"), {kDesktop, kCompact}, loaded(false));
    registry.add(QStringLiteral("weather_screen"), QStringLiteral("search_mode"), {kDesktop, kCompact}, loaded(true));
    registry.add(QStringLiteral("weather_screen"), QStringLiteral("loading"), {kDesktop}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<WxGalleryWorld>());
        world->script->hold = true;
        world->screen(canvas);
        canvas.afterShow([world] { world->here(); });
    });
    registry.add(QStringLiteral("weather_screen"), QStringLiteral("no_location"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<WxGalleryWorld>());
        world->screen(canvas);
        canvas.afterShow([world] { world->clock.advance(WeatherScreen::kLocationWaitMs); });
    });
    registry.add(QStringLiteral("weather_screen"), QStringLiteral("error"), {kDesktop}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<WxGalleryWorld>());
        world->script->nearby = [](LatLng, double) {
            return Result<std::vector<Metar>>(ServerFailure(QStringLiteral("Failed to fetch nearby METARs: network error: connection refused")));
        };
        world->screen(canvas);
        canvas.afterShow([world] { world->here(); });
    });
    registry.add(QStringLiteral("station_details_sheet"), QStringLiteral("with_forecast_and_winds"), {kDesktop, kCompact},
                 [](GalleryCanvas& canvas) {
                     auto* world = canvas.keep(std::make_unique<WxGalleryWorld>());
                     WeatherScreen* screen = world->screen(canvas);
                     canvas.afterShow([world, screen] {
                         world->here();
                         const WeatherState& state = screen->bloc().state();
                         StationDetailsSheet::open(screen, *state.metars.find(QStringLiteral("KBFI")), state, {}, world->clock);
                     });
                 });
    registry.add(QStringLiteral("metar_card"), QStringLiteral("kinds"), {QSize(520, 900)}, [](GalleryCanvas& canvas) {
        auto* clock = canvas.keep(std::make_unique<ManualClock>(kWxGalleryNowMs));
        auto* list = new QWidget;
        auto* column = new QVBoxLayout(list);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        const auto metars = wxGalleryMetars();
        column->addWidget(new MetarCard(metars[0], {}, *clock, {}, true));
        column->addWidget(new MetarCard(metars[2], {}, *clock, [] {}, false));
        column->addWidget(new MetarCard(metars[3], {AltitudeUnits::m, TemperatureUnits::f, TimeDisplay::zulu}, *clock, [] {}, false));
        column->addWidget(new MetarCard(metars[4], {}, *clock, [] {}, false));
        canvas.setContent(wxGalleryPage(list, "metar_cards"));
    });
    for (const bool expanded : {false, true}) {
        // Tall enough for every card at its full height (the page does not scroll).
        registry.add(QStringLiteral("taf_card"), expanded ? QStringLiteral("expanded") : QStringLiteral("collapsed"),
                     {QSize(520, expanded ? 1300 : 560)},
                     [expanded](GalleryCanvas& canvas) {
                         auto* clock = canvas.keep(std::make_unique<ManualClock>(kWxGalleryNowMs + 2 * 3600'000));
                         auto* list = new QWidget;
                         auto* column = new QVBoxLayout(list);
                         column->setContentsMargins(0, 0, 0, 0);
                         column->setSpacing(10);
                         for (const Taf& taf : wxGalleryTafs()) {
                             column->addWidget(new TafCard(taf, {}, *clock, true, expanded));
                         }
                         if (expanded) {
                             column->addWidget(new TafCard(wxGalleryTafs()[0], {AltitudeUnits::ft, TemperatureUnits::c, TimeDisplay::local},
                                                           *clock, false, true));
                         }
                         canvas.setContent(wxGalleryPage(list, "taf_cards"));
                     });
    }
    registry.add(QStringLiteral("winds_aloft_card"), QStringLiteral("levels"), {QSize(460, 620)}, [](GalleryCanvas& canvas) {
        canvas.setContent(wxGalleryPage(new WindsAloftCard(wxGalleryWinds()[0], {}), "winds_cards"));
    });
    const std::pair<MetarOverlayType, const char*> kinds[] = {{MetarOverlayType::flightCategories, "flight_categories"},
                                                               {MetarOverlayType::ceilings, "ceilings"},
                                                               {MetarOverlayType::visibility, "visibility"},
                                                               {MetarOverlayType::temperature, "temperature"},
                                                               {MetarOverlayType::dewPointSpread, "dew_point_spread"}};
    for (const auto& [type, name] : kinds) {
        registry.add(QStringLiteral("metar_markers"), QString::fromLatin1(name), {QSize(640, 420)}, [type](GalleryCanvas& canvas) {
            struct MapWorld {
                TileNetwork network;
                TileImageCache cache;
            };
            auto* world = canvas.keep(std::make_unique<MapWorld>());
            MapOptions options;
            options.initialCenter = {47.6, -122.3};
            options.initialZoom = 8.4;
            auto* view = new MapView(options, nullptr, world->network, world->cache, Clock::system());
            view->setLayers({MetarOverlayMarker::mapLayer(wxGalleryMetars(), type, TemperatureUnits::c, {})});
            canvas.setContent(view);
        });
    }
    const struct {
        const char* name;
        std::optional<double> bearing;
        bool right;
    } entries[] = {{"straight_in", 265, true}, {"forty_five", 150, true}, {"forty_five_dogleg", 300, false}, {"midfield_crossing", 90, true}};
    for (const auto& e : entries) {
        registry.add(QStringLiteral("runway_diagram"), QString::fromLatin1(e.name), {QSize(420, 320)}, [e](GalleryCanvas& canvas) {
            canvas.setContent(wxGalleryPage(new RunwayDiagram(wxDiagramInputs(e.bearing, e.right)), "runway_diagram_page"));
        });
    }
}

} // namespace qm::gallery
