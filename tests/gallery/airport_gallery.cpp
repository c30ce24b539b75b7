// The Airports tab: both empty states, search results, every tab of a towered airport, the
// limited-data card; the search result tile with prices; the airspace and obstacle sheets.
#include "gallery/gallery_registry.h"

#include "domain/common/geodesy.h"
#include "presentation/airport/airport_notams_tab.h"
#include "presentation/airport/airport_search_result_tile.h"
#include "presentation/airport/airport_services_tab.h"
#include "support/recording_url_launcher.h"
#include "presentation/airport/plates_screen.h"
#include "presentation/airport/plates_screen_rig.h"
#include "presentation/airspace/airspace_detail_sheet.h"
#include "presentation/notam/notam_bloc.h"
#include "presentation/obstacle/obstacle_detail_sheet.h"
#include "presentation/weather/weather_bloc.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>

namespace qm::gallery {
namespace {

const QDateTime kAirportGalleryNow = QDateTime(QDate(2025, 7, 4), QTime(18, 0), Qt::UTC);

// Everything one picture of the screen keeps alive.
struct AirportGalleryWorld {
    ManualClock clock{kAirportGalleryNow.toMSecsSinceEpoch()};
    std::unique_ptr<test::PlatesScreenRig> rig;
};

Metar airportGalleryMetar()
{
    Metar m;
    m.stationId = QStringLiteral("KSEA");
    m.rawText = QStringLiteral("KSEA 041753Z 19010KT 10SM FEW040 BKN250 22/12 A3001 RMK AO2 SLP165");
    m.observationTime = kAirportGalleryNow.addSecs(-420);
    m.location = {47.449, -122.309};
    m.windDirDegrees = 190;
    m.windSpeedKt = 10;
    m.visibilityMi = 10;
    m.altimeterInHg = 30.01;
    m.tempC = 22;
    m.dewpointC = 12;
    m.clouds = {CloudLayer{QStringLiteral("FEW"), 4000, std::nullopt}, CloudLayer{QStringLiteral("BKN"), 25000, std::nullopt}};
    return m;
}

Taf airportGalleryTaf()
{
    Taf t;
    t.stationId = QStringLiteral("KSEA");
    t.rawText = QStringLiteral("TAF KSEA 041720Z 0418/0524 19010KT P6SM FEW040 SCT250\n  FM050300 20006KT P6SM BKN015");
    t.issueTime = kAirportGalleryNow.addSecs(-2400);
    t.validFrom = kAirportGalleryNow;
    t.validTo = kAirportGalleryNow.addSecs(30 * 3600);
    t.location = {47.449, -122.309};
    TafForecast first;
    first.fromTime = kAirportGalleryNow;
    first.toTime = kAirportGalleryNow.addSecs(9 * 3600);
    first.windDirDegrees = 190;
    first.windSpeedKt = 10;
    first.visibilityMi = 6;
    first.clouds = {CloudLayer{QStringLiteral("FEW"), 4000, std::nullopt}};
    TafForecast second;
    second.changeIndicator = QStringLiteral("FM");
    second.fromTime = kAirportGalleryNow.addSecs(9 * 3600);
    second.toTime = kAirportGalleryNow.addSecs(30 * 3600);
    second.windDirDegrees = 200;
    second.windSpeedKt = 6;
    second.visibilityMi = 6;
    second.clouds = {CloudLayer{QStringLiteral("BKN"), 1500, std::nullopt}};
    t.forecasts = {first, second};
    return t;
}

WindsAloftForecast airportGalleryWinds()
{
    WindsAloftForecast f;
    f.stationId = QStringLiteral("SEA");
    f.location = {47.44, -122.30};
    f.validTime = kAirportGalleryNow.addSecs(3600);
    f.basedOn = kAirportGalleryNow.addSecs(-3 * 3600);
    f.forecastPeriod = QStringLiteral("06");
    const int altitudes[] = {3000, 6000, 9000, 12000, 18000};
    for (int i = 0; i < 5; ++i) {
        WindsAloftLevel level;
        level.altitudeFt = altitudes[i];
        level.windDirDegrees = 200 + i * 10;
        level.windSpeedKt = 12 + i * 8;
        if (i > 0) {
            level.temperatureC = 10 - i * 7;
        }
        f.levels.push_back(level);
    }
    return f;
}

Notam airportGalleryNotam(const char* number, NotamFeature feature, NotamClassification classification, const char* text)
{
    Notam n;
    n.notamNumber = QString::fromLatin1(number);
    n.location = QStringLiteral("SEA");
    n.feature = feature;
    n.classification = classification;
    n.text = QString::fromLatin1(text);
    n.effectiveStart = kAirportGalleryNow.addDays(-2);
    n.effectiveEnd = kAirportGalleryNow.addDays(12);
    return n;
}

void fillAirportGalleryWorld(test::PlatesWorld& world, bool full)
{
    AirportModel sea = test::platesRigSeattle();
    if (!full) {
        sea.ctaf.reset();
        sea.unicom.reset();
        sea.hasControlTower = false;
    }
    world.airports = {sea};
    AirportModel bfi = test::platesRigSeattle();
    bfi.id = QStringLiteral("BFI");
    bfi.icaoId = QStringLiteral("KBFI");
    bfi.name = QStringLiteral("Boeing Field/King County International");
    AirportModel rnt = test::platesRigSeattle();
    rnt.id = QStringLiteral("RNT");
    rnt.icaoId = QStringLiteral("KRNT");
    rnt.name = QStringLiteral("Renton Municipal");
    rnt.city = QStringLiteral("Renton");
    AirportModel s50 = test::platesRigSeattle();
    s50.id = QStringLiteral("S50");
    s50.icaoId.reset();
    s50.name = QStringLiteral("Auburn Municipal");
    s50.city = QStringLiteral("Auburn");
    s50.hasControlTower = false;
    world.airports << bfi << rnt << s50;
    world.count = 19'842;
    if (!full) {
        return;
    }
    world.runways.insert(QStringLiteral("SEA"), {test::platesRigRunway("16L/34R", "16L", 160, "34R", 11901),
                                                  test::platesRigRunway("16C/34C", "16C", 160, "34C", 9426),
                                                  test::platesRigRunway("16R/34L", "16R", 160, "34L", 8500)});
    world.frequencies.insert(QStringLiteral("SEA"), {test::platesRigFrequency(FrequencyType::atis, 118.0, "ATIS", "ARR"),
                                                      test::platesRigFrequency(FrequencyType::atis, 114.8, "ATIS", "DEP"),
                                                      test::platesRigFrequency(FrequencyType::tower, 119.9, "SEATTLE TOWER"),
                                                      test::platesRigFrequency(FrequencyType::ground, 121.7, "SEATTLE GROUND"),
                                                      test::platesRigFrequency(FrequencyType::clearance, 128.0),
                                                      test::platesRigFrequency(FrequencyType::approach, 119.2, "SEATTLE APPROACH", "NORTH"),
                                                      test::platesRigFrequency(FrequencyType::departure, 120.4)});
    world.platesIndexedUnder = QStringLiteral("SEA");
    const auto plate = [](const char* id, const char* name, PlateType type, const char* pdf, const char* runway) {
        Plate p;
        p.id = QString::fromLatin1(id);
        p.airportId = QStringLiteral("SEA");
        p.name = QString::fromLatin1(name);
        p.type = type;
        p.pdfName = QString::fromLatin1(pdf);
        p.pdfPath = QStringLiteral("/plates/WA/SEA/") + p.pdfName;
        if (runway) {
            p.runway = QString::fromLatin1(runway);
        }
        return p;
    };
    world.plates = {plate("P1", "AIRPORT DIAGRAM", PlateType::airportDiagram, "00582AD.PDF", nullptr),
                    plate("P2", "ILS OR LOC RWY 16L", PlateType::approach, "00582IL16L.PDF", "16L"),
                    plate("P3", "RNAV (GPS) Y RWY 16C", PlateType::approach, "00582RY16C.PDF", "16C"),
                    plate("P4", "RNAV (RNP) Z RWY 34R (SPECIAL AUTHORIZATION REQUIRED)", PlateType::approach, "00582RZ34R.PDF", "34R"),
                    plate("P5", "HAROB SIX (RNAV)", PlateType::star, "00582HAROB.PDF", nullptr),
                    plate("P6", "TAKEOFF MINIMUMS", PlateType::minimums, "NW1TO.PDF", nullptr)};
    world.georefStems = {QStringLiteral("00582IL16L"), QStringLiteral("00582RY16C")};
}

// The screen over the fake world, with `step` run once it is shown.
PlatesScreen* airportGalleryScreen(GalleryCanvas& canvas, bool full, int count = -1)
{
    auto* world = canvas.keep(std::make_unique<AirportGalleryWorld>());
    world->rig = std::make_unique<test::PlatesScreenRig>(world->clock, canvas.size());
    fillAirportGalleryWorld(*world->rig->world, full);
    if (count >= 0) {
        world->rig->world->count = count;
    }
    world->rig->weather->metars = [full](const QStringList& ids) {
        std::vector<Metar> out;
        if (full && ids.contains(QStringLiteral("KSEA"))) {
            out.push_back(airportGalleryMetar());
        }
        return Result<std::vector<Metar>>(out);
    };
    world->rig->weather->tafs = [full](const QStringList& ids) {
        std::vector<Taf> out;
        if (full && ids.contains(QStringLiteral("KSEA"))) {
            out.push_back(airportGalleryTaf());
        }
        return Result<std::vector<Taf>>(out);
    };
    world->rig->weather->winds = [](LatLng) { return Result<std::vector<WindsAloftForecast>>(std::vector<WindsAloftForecast>{airportGalleryWinds()}); };
    PlatesScreen& screen = world->rig->open();
    // The screen goes into the canvas's window instead of the rig's.
    screen.setParent(nullptr);
    canvas.setContent(&screen);
    world->rig->screen = nullptr;
    return &screen;
}

void airportGallerySelected(GalleryCanvas& canvas, bool full, int tab)
{
    PlatesScreen* screen = airportGalleryScreen(canvas, full);
    canvas.afterShow([screen, tab] {
        screen->selectFromResults(QStringLiteral("SEA"), QStringLiteral("KSEA"));
        if (auto* tabs = screen->findChild<QTabBar*>(QStringLiteral("airport_tabs"))) {
            tabs->setCurrentIndex(tab);
        }
    });
    canvas.waitFor([screen, full] {
        const bool loaded = screen->airportBloc().state().selectedAirport.has_value() && !screen->isLoadingPlates();
        return loaded && (!full || screen->weather().state().metars.contains(QStringLiteral("KSEA")));
    });
}

// The NOTAMs tab as the screen shows it under a loaded NOTAM holder.
void airportGalleryNotams(GalleryCanvas& canvas)
{
    NotamState state;
    state.status = NotamStatus::loaded;
    state.location = QStringLiteral("KSEA");
    state.notams = {
        airportGalleryNotam("FDC 4/1234", NotamFeature::unknown, NotamClassification::fdc,
                            "SEATTLE-TACOMA INTL, SEATTLE, WA. ILS OR LOC RWY 16L, AMDT 5... S-ILS 16L DA 632/ HAT 200 ALL CATS. TEMPORARY."),
        airportGalleryNotam("07/123", NotamFeature::rwy, NotamClassification::domestic, "RWY 16L/34R CLSD 0600-1400 DLY"),
        airportGalleryNotam("07/131", NotamFeature::twy, NotamClassification::domestic, "TWY B BTN TWY B4 AND TWY B7 CLSD"),
        airportGalleryNotam("07/140", NotamFeature::obst, NotamClassification::domestic,
                            "OBST CRANE (ASN 2025-ANM-1234) 472731N1221820W (1.2NM NE APCH END RWY 34R) 512FT (96FT AGL) FLAGGED AND LGTD"),
        airportGalleryNotam("07/155", NotamFeature::com, NotamClassification::domestic, "ATIS ARR FREQ 118.000 U/S"),
    };
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("airport_notams_page"));
    page->setAttribute(Qt::WA_StyledBackground);
    page->setStyleSheet(QStringLiteral("#airport_notams_page { background: #020617; }"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new AirportNotamsTab(state, {}));
    canvas.setContent(page);
}

QM_GALLERY_ENTRIES(airport)
{
    const QList<QSize> both{kDesktop, kCompact};
    registry.add(QStringLiteral("plates_screen"), QStringLiteral("empty_no_data"), both, [](GalleryCanvas& canvas) {
        PlatesScreen* screen = airportGalleryScreen(canvas, false, 0);
        canvas.waitFor([screen] { return screen->findChild<QWidget*>(QStringLiteral("plates_empty_state")) != nullptr; });
    });
    registry.add(QStringLiteral("plates_screen"), QStringLiteral("empty_search"), both, [](GalleryCanvas& canvas) {
        PlatesScreen* screen = airportGalleryScreen(canvas, true);
        canvas.waitFor([screen] { return screen->airportBloc().state().airportCount > 0; });
    });
    registry.add(QStringLiteral("plates_screen"), QStringLiteral("results"), both, [](GalleryCanvas& canvas) {
        PlatesScreen* screen = airportGalleryScreen(canvas, true);
        canvas.afterShow([screen] {
            auto* field = screen->findChild<QLineEdit*>(QStringLiteral("plates_search_field"));
            field->setText(QStringLiteral("WA"));
            screen->airportBloc().add(SearchAirports{QStringLiteral("a")});
        });
        canvas.waitFor([screen] { return screen->airportBloc().state().hasSearchResults(); });
    });
    const char* tabs[] = {"tab_info", "tab_weather", "tab_notams", "tab_comms", "tab_plates", "tab_services"};
    for (int i = 0; i < 6; ++i) {
        if (i == 2) {
            registry.add(QStringLiteral("plates_screen"), QStringLiteral("tab_notams"), {QSize(720, 800)},
                         [](GalleryCanvas& canvas) { airportGalleryNotams(canvas); });
            continue;
        }
        registry.add(QStringLiteral("plates_screen"), QString::fromLatin1(tabs[i]), i == 0 ? both : QList<QSize>{kDesktop},
                     [i](GalleryCanvas& canvas) { airportGallerySelected(canvas, true, i); });
    }
    registry.add(QStringLiteral("plates_screen"), QStringLiteral("tab_services_fbos"), {QSize(720, 900)}, [](GalleryCanvas& canvas) {
        auto* launcher = canvas.keep(std::make_unique<test::RecordingUrlLauncher>());
        const auto price = [](const char* fuel, double value, const char* service, FuelPriceSource source, int daysAgo) {
            FuelPrice p;
            p.fuelType = QString::fromLatin1(fuel);
            p.price = value;
            p.serviceType = QString::fromLatin1(service);
            p.source = source;
            p.observedAt = kAirportGalleryNow.addDays(-daysAgo);
            return p;
        };
        Fbo signature;
        signature.id = 1;
        signature.airportId = QStringLiteral("SEA");
        signature.name = QStringLiteral("Signature Flight Support");
        signature.phone = QStringLiteral("(206) 555-0142");
        signature.website = QStringLiteral("signatureaviation.com");
        signature.ratingScore = 4.2;
        signature.ratingCount = 18;
        signature.fuelPrices = {price("100LL", 9.45, "full-serve", FuelPriceSource::airnav, 12),
                                price("JET-A", 8.10, "full-serve", FuelPriceSource::pilot, 3)};
        Fbo modern = signature;
        modern.id = 2;
        modern.name = QStringLiteral("Modern Aviation");
        modern.ratingScore.reset();
        modern.ratingCount.reset();
        modern.fuelPrices = {price("100LL", 7.45, "self-serve", FuelPriceSource::pendingLocal, 0)};
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("airport_services_page"));
        page->setAttribute(Qt::WA_StyledBackground);
        page->setStyleSheet(QStringLiteral("#airport_services_page { background: #020617; }"));
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(new AirportServicesTab(test::platesRigSeattle(), {signature, modern}, false, launcher, kAirportGalleryNow, {}));
        column->addWidget(scroll);
        canvas.setContent(page);
    });
    registry.add(QStringLiteral("plates_screen"), QStringLiteral("limited_data"), both,
                 [](GalleryCanvas& canvas) { airportGallerySelected(canvas, false, 0); });

    registry.add(QStringLiteral("airport_tile"), QStringLiteral("with_prices"), {QSize(420, 330)}, [](GalleryCanvas& canvas) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("airport_tile_page"));
        page->setAttribute(Qt::WA_StyledBackground);
        page->setStyleSheet(QStringLiteral("#airport_tile_page { background: #020617; }"));
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(8);
        AirportModel sea = test::platesRigSeattle();
        AirportModel s50 = sea;
        s50.id = QStringLiteral("S50");
        s50.icaoId.reset();
        s50.name = QStringLiteral("Auburn Municipal Airport With A Rather Long Official Name");
        s50.city = QString();
        s50.hasControlTower = false;
        AirportModel bfi = sea;
        bfi.id = QStringLiteral("BFI");
        bfi.icaoId = QStringLiteral("KBFI");
        bfi.name = QStringLiteral("Boeing Field/King County International");
        column->addWidget(new AirportSearchResultTile(sea, {}, 7.45, 6.89));
        column->addWidget(new AirportSearchResultTile(bfi, {}, std::nullopt, 6.15));
        column->addWidget(new AirportSearchResultTile(s50, {}, std::nullopt, std::nullopt));
        column->addStretch(1);
        canvas.setContent(page);
    });

    const auto airspace = [](AirspaceClass kind, const char* name, const char* agency) {
        Airspace a;
        a.id = QStringLiteral("AS-") + QString::fromLatin1(name).left(3);
        a.name = QString::fromLatin1(name);
        a.airspaceClass = kind;
        a.lowerAltitudeFt = kind == AirspaceClass::classB ? 0 : 500;
        a.lowerAltitudeRef = kind == AirspaceClass::classB ? AltitudeReference::sfc : AltitudeReference::agl;
        a.upperAltitudeFt = kind == AirspaceClass::classB ? 10000 : 18000;
        if (agency) {
            a.controllingAgency = QString::fromLatin1(agency);
        }
        if (kind == AirspaceClass::moa) {
            a.localType = QStringLiteral("MOA");
            a.timesOfUse = QStringLiteral("0700-2300 MON-FRI, OTHER TIMES BY NOTAM");
        }
        return a;
    };
    registry.add(QStringLiteral("airspace_sheet"), QStringLiteral("class_b"), both, [airspace](GalleryCanvas& canvas) {
        auto* host = new QWidget;
        canvas.setContent(host);
        const Airspace a = airspace(AirspaceClass::classB, "SEATTLE CLASS B", nullptr);
        canvas.afterShow([host, a] { AirspaceDetailSheet::open(host, a); });
    });
    registry.add(QStringLiteral("airspace_sheet"), QStringLiteral("moa"), both, [airspace](GalleryCanvas& canvas) {
        auto* host = new QWidget;
        canvas.setContent(host);
        const Airspace a = airspace(AirspaceClass::moa, "OKANOGAN B MOA", "ZSE SEATTLE CNTR");
        canvas.afterShow([host, a] { AirspaceDetailSheet::open(host, a); });
    });
    const auto obstacle = [] {
        Obstacle o;
        o.id = QStringLiteral("53-012345");
        o.location = {47.5, -122.3};
        o.aglHeight = 1049;
        o.amslHeight = 1250;
        o.obstacleType = QStringLiteral("T-L TWR");
        o.lighting = QStringLiteral("D");
        return o;
    };
    registry.add(QStringLiteral("obstacle_sheet"), QStringLiteral("critical"), both, [obstacle](GalleryCanvas& canvas) {
        auto* host = new QWidget;
        canvas.setContent(host);
        canvas.afterShow([host, obstacle] { ObstacleDetailSheet::open(host, obstacle(), 1300.0, true); });
    });
    registry.add(QStringLiteral("obstacle_sheet"), QStringLiteral("unavailable"), both, [obstacle](GalleryCanvas& canvas) {
        auto* host = new QWidget;
        canvas.setContent(host);
        canvas.afterShow([host, obstacle] { ObstacleDetailSheet::open(host, obstacle(), 1300.0, false); });
    });
}

} // namespace
} // namespace qm::gallery
