// The flight-service briefing (sheet: loading, loaded, saved with a failed refresh, error; the
// two-pane page; the PDF page) and the advisory route briefing (loading, review items, a failed
// section).
#include "gallery/gallery_registry.h"
#include "gallery/gallery_weather_fixtures.h"

#include "presentation/filing/fss_briefing_parts.h"
#include "presentation/filing/fss_briefing_screen.h"
#include "presentation/filing/fss_briefing_sheet.h"
#include "presentation/filing/fss_page_overlay.h"
#include "presentation/filing/fss_pdf_screen.h"
#include "presentation/route_briefing/route_briefing_bloc.h"
#include "presentation/route_briefing/route_briefing_screen.h"
#include "support/approach_briefing_fakes.h"
#include "support/filing_world.h"
#include "presentation/plates/embedded_pdf_viewer.h"
#include "support/plate_pdf_fixture.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QScrollArea>

namespace qm::gallery {
namespace {

const QByteArray kGalleryFssAnswer = R"({"ngbweatherBriefing": {
  "tfr": {"temporaryFlightRestrictionList": [
    {"text": "!FDC 6/4128 ZOA CA..AIRSPACE SAN JOSE, CA..TEMPORARY FLIGHT RESTRICTIONS WI AN AREA DEFINED AS 3NM RADIUS OF 372148N1215341W SFC-3000FT",
     "locationSummary": "SJC", "ngbSummarizationInformation": {"passingSeverity": "RED", "summaryText": "TFR 6/4128 within 3 nm of the route, SFC–3000 ft, active during ETD"}}]},
  "ifr": {"airmetList": [
    {"text": "AIRMET SIERRA UPDT 2 FOR IFR AND MTN OBSCN VALID UNTIL 071500\nAIRMET IFR...CA\nFROM 40NW SAC TO 30SE SAC TO 20SW SNS TO 30W SFO\nCIG BLW 010/VIS BLW 3SM BR. CONDS CONTG BYD 15Z ENDG 18Z.",
     "ngbSummarizationInformation": {"summaryText": "IFR ceilings and visibility along the coast until 18Z"}}]},
  "icing": {"airmetList": [{"text": "AIRMET ZULU UPDT 2 FOR ICE AND FRZLVL VALID UNTIL 071500\nAIRMET ICE...CA NV\nMOD ICE BTN FRZLVL AND FL200."}]},
  "synopsisSurfaceAnalysis": {"synopsisSurfaceAnalysisList": [{"textInfo": "A weak cold front extends from northern Nevada to central California, moving east at 15 kt. High pressure builds behind it."}]},
  "metar": {"metarSection": [
    {"sectionHeading": "Departure", "metars": [{"airportId": "KPAO", "currentMetar": {"text": "KPAO 070853Z 30006KT 10SM FEW012 BKN025 12/09 A3004", "condition": "MVFR"}}]},
    {"sectionHeading": "Destination", "metars": [{"airportId": "KSQL", "currentMetar": {"text": "KSQL 070853Z 00000KT 2SM BR OVC007 11/10 A3003", "condition": "IFR"}}]}]},
  "taf": {"terminalAreaForecast": [{"icaoLocation": "KSFO", "passingCondition": {"timeCondition": "MVFR"},
     "tafData": [{"text": "TAF KSFO 070520Z 0706/0812 29008KT P6SM BKN015\n  FM071800 30012KT P6SM FEW020"}]}]},
  "fb": {"windsAloft": [{"windsAloftData": [{"position": "SFO", "windData": [{"altitude": 3000, "directionSpeedTemp": "2814"}, {"altitude": 6000, "directionSpeedTemp": "2920+06"}, {"altitude": 9000, "directionSpeedTemp": "2924+01"}]}]}]},
  "ntmdep": {"notamSection": [{"sectionHeading": "KPAO", "notamRecord": [
    {"notamTextPlainText": "!PAO 03/012 PAO RWY 13/31 CLSD 2200-0600 DLY 2603072200-2603140600", "notamNumber": "03/012", "notamLocation": "PAO"},
    {"notamTextPlainText": "!PAO 03/009 PAO TWY Z CLSD", "notamNumber": "03/009", "notamLocation": "PAO"}]}]},
  "ntmnav": {"navigationNotam": [{"plainText": "!OSI 03/002 OSI VOR U/S", "notamNumber": "03/002", "notamLocationPlainText": "OSI"}]}
}})";

FilingServices briefingGalleryServices(test::FilingWorld& w)
{
    FilingServices s;
    s.preferences = &w.preferences;
    s.clock = &w.clock;
    s.makeService = [&w] { return w.service(); };
    s.briefingFolder = w.dir.path();
    return s;
}

IcaoFlightPlan briefingGalleryPlan()
{
    IcaoFlightPlan plan;
    plan.aircraftIdentification = QStringLiteral("N735GP");
    plan.departure = QStringLiteral("KPAO");
    plan.destination = QStringLiteral("KSQL");
    plan.departureTime = test::FilingWorld::start().addSecs(3600);
    return plan;
}

FssBriefingState briefingGalleryLoaded(bool fromCache, std::optional<QString> refreshError)
{
    FssBriefingState s;
    s.phase = FssBriefingPhase::loaded;
    s.briefing = std::make_shared<const FssBriefing>(
        FssBriefing::fromResponse(QJsonDocument::fromJson(kGalleryFssAnswer).object(), QDateTime(QDate(2026, 3, 7), QTime(9, 5), Qt::UTC)));
    s.fromCache = fromCache;
    s.refreshError = std::move(refreshError);
    return s;
}

struct FssGalleryWorld {
    test::FilingWorld world;
    std::unique_ptr<FssBriefingCubit> cubit;
    FssGalleryWorld()
    {
        cubit = std::make_unique<FssBriefingCubit>(world.service(), FssBriefingCache(world.dir.path(), world.clock), world.clock);
    }
};

void fssGallerySheet(GalleryCanvas& canvas, std::optional<FssBriefingState> state)
{
    auto* w = canvas.keep(std::make_unique<FssGalleryWorld>());
    if (state) {
        w->cubit->emit(*state);
    }
    canvas.setContent(new FssBriefingSheet(briefingGalleryPlan(), *w->cubit, briefingGalleryServices(w->world)));
}

RouteBriefingState routeGalleryState(bool failedTfrs)
{
    RouteBriefingState s;
    // Each METAR read from its raw report, so its card shows the report's own figures.
    const qint64 nowMs = test::FilingWorld::start().toMSecsSinceEpoch();
    const Metar kdep = galleryMetarFromRaw(QStringLiteral("KBJC 101153Z 27012G20KT 10SM FEW080 SCT120 06/M04 A3008"), {39.91, -105.12}, nowMs);
    const Metar kdst = galleryMetarFromRaw(QStringLiteral("KCOS 101154Z 02008KT 2SM -SN BR OVC008 M01/M03 A3012"), {38.81, -104.70}, nowMs);
    s.metars = decltype(s.metars)::loaded({kdep, kdst});
    s.tafs = decltype(s.tafs)::loaded({galleryTafFromRaw(
        QStringLiteral("TAF KCOS 101120Z 1012/1112 02010KT 2SM -SN BR OVC008 TEMPO 1012/1016 1/2SM SN VV004\n"
                       "  FM101800 36008KT 5SM -SN OVC015\n  FM110300 33006KT P6SM BKN040"),
        {38.81, -104.70}, nowMs)});
    // The 0600Z bulletin valid at 1200Z: the winds the route was briefed with.
    const QString bulletin = QStringLiteral("DATA BASED ON 100600Z\nVALID 101200Z   FOR USE 0900-1800Z. TEMPS NEG ABV 24000\n"
                                            "FT  3000    6000    9000   12000   18000   24000  30000  34000  39000\n"
                                            "DEN              2725-05 2835-11 2953-24 2971-36 298547 791550 790859");
    const WindsAloftForecast den = galleryWindsFromBulletin(bulletin, QStringLiteral("DEN"), {39.8, -104.9}, nowMs);
    s.windsAloft = decltype(s.windsAloft)::loaded({{"KBJC", {den}}, {"Enroute", {den}}, {"KCOS", {}}});
    const Sigmet sigmet = gallerySigmetFromRaw(QStringLiteral("WAUS45 KKCI 100845\nSLCZ WA 100845\nAIRMET ZULU UPDT 3 FOR ICE AND FRZLVL "
                                                              "VALID UNTIL 101500\nAIRMET ICE...CO WY\nFROM 30N CYS TO 40E DEN TO 30S COS\n"
                                                              "MOD ICE BTN 080 AND FL180. CONDS CONTG BYD 15Z."),
                                               nowMs);
    s.sigmets = decltype(s.sigmets)::loaded({sigmet});
    const Pirep pirep = galleryPirepFromRaw(QStringLiteral("COS UUA /OV COS180010/TM 1055/FL095/TP C208/TB MOD-SEV/RM MTN WAVE"),
                                            {38.67, -104.70}, nowMs, 0);
    s.pireps = decltype(s.pireps)::loaded({pirep});
    if (failedTfrs) {
        s.tfrs = decltype(s.tfrs)::failed(QStringLiteral("Couldn't load TFRs. Pull down to retry."));
    } else {
        Tfr tfr;
        tfr.notamNumber = QStringLiteral("6/2231");
        tfr.tfrType = TfrType::specialEvents;
        tfr.effectiveDate = test::FilingWorld::start().addSecs(-3600);
        tfr.expireDate = test::FilingWorld::start().addSecs(6 * 3600);
        tfr.altitudeHighFt = 3000;
        tfr.centerLat = 39.3;
        tfr.centerLon = -104.95;
        tfr.radiusNm = 3;
        tfr.description = QStringLiteral("Stadium event, Castle Rock, CO");
        s.tfrs = decltype(s.tfrs)::loaded({tfr});
    }
    Notam n;
    n.text = QStringLiteral("!BJC 03/041 BJC RWY 12L/30R CLSD");
    s.notams = decltype(s.notams)::loaded({{"KBJC", {n, n}}, {"KCOS", {n}}});
    s.convective = decltype(s.convective)::loaded(std::nullopt);
    s.arrival = decltype(s.arrival)::loaded(std::nullopt);
    s.lastUpdated = test::FilingWorld::start().addSecs(-3 * 60);
    return s;
}

EditingFlightPlan routeGalleryPlan()
{
    EditingFlightPlan plan;
    plan.departure = QStringLiteral("KBJC");
    plan.destination = QStringLiteral("KCOS");
    Waypoint a;
    a.type = WaypointType::airport;
    a.identifier = QStringLiteral("KBJC");
    a.location = {39.91, -105.12};
    Waypoint mid;
    mid.type = WaypointType::coordinate;
    mid.location = {39.3567, -104.9737};
    Waypoint b = a;
    b.identifier = QStringLiteral("KCOS");
    b.location = {38.81, -104.70};
    plan.waypoints = {a, mid, b};
    plan.cruiseAltitude = 9500;
    return plan;
}

struct RouteGalleryWorld {
    test::FilingWorld world;
    std::unique_ptr<RouteBriefingBloc> bloc = std::make_unique<RouteBriefingBloc>(
        std::make_unique<WeatherService>(world.server.baseUrl(), world.tokens, world.clock), std::make_shared<test::BriefingFakeAirports>(), world.clock);
};

void routeGalleryScreen(GalleryCanvas& canvas, std::optional<RouteBriefingState> state)
{
    auto* w = canvas.keep(std::make_unique<RouteGalleryWorld>());
    if (state) {
        w->bloc->emit(*state);
    } else {
        RouteBriefingState loading;
        loading.route = routeGalleryPlan();
        loading.metars = decltype(loading.metars)::loading();
        loading.tafs = decltype(loading.tafs)::loading();
        loading.windsAloft = decltype(loading.windsAloft)::loading();
        loading.sigmets = decltype(loading.sigmets)::loading();
        loading.pireps = decltype(loading.pireps)::loading();
        loading.tfrs = decltype(loading.tfrs)::loading();
        loading.notams = decltype(loading.notams)::loading();
        loading.convective = decltype(loading.convective)::loading();
        loading.arrival = decltype(loading.arrival)::loading();
        w->bloc->emit(loading);
    }
    canvas.setContent(new RouteBriefingScreen(routeGalleryPlan(), *w->bloc, w->world.clock, QStringLiteral("www.1800wxbrief.com")));
}

} // namespace

QM_GALLERY_ENTRIES(briefing)
{
    registry.add(QStringLiteral("fss_briefing_sheet"), QStringLiteral("loading"), {kCompact},
                 [](GalleryCanvas& canvas) { fssGallerySheet(canvas, std::nullopt); });
    registry.add(QStringLiteral("fss_briefing_sheet"), QStringLiteral("loaded"), {kCompact},
                 [](GalleryCanvas& canvas) { fssGallerySheet(canvas, briefingGalleryLoaded(false, std::nullopt)); });
    registry.add(QStringLiteral("fss_briefing_sheet"), QStringLiteral("saved_refresh_failed"), {kCompact}, [](GalleryCanvas& canvas) {
        fssGallerySheet(canvas, briefingGalleryLoaded(true, QStringLiteral("Flight Service is unreachable — check your connection and try again")));
    });
    registry.add(QStringLiteral("fss_briefing_sheet"), QStringLiteral("error"), {kCompact}, [](GalleryCanvas& canvas) {
        FssBriefingState failed;
        failed.phase = FssBriefingPhase::error;
        failed.errorMessage = QStringLiteral("Flight Service is unreachable — check your connection and try again");
        fssGallerySheet(canvas, failed);
    });
    registry.add(QStringLiteral("fss_briefing_page"), QStringLiteral("two_pane"), {kDesktop, QSize(900, 700)}, [](GalleryCanvas& canvas) {
        auto* w = canvas.keep(std::make_unique<FssGalleryWorld>());
        w->cubit->emit(briefingGalleryLoaded(true, QStringLiteral("Flight Service is unreachable — check your connection and try again")));
        canvas.setContent(new QWidget);
        canvas.afterShow([w, &canvas] {
            FssPageOverlay::open(canvas.window(), FssBriefingParts::titleRow(FssBriefingScreen::title(briefingGalleryPlan())),
                                 new FssBriefingScreen(briefingGalleryPlan(), *w->cubit, briefingGalleryServices(w->world)));
        });
    });
    registry.add(QStringLiteral("fss_pdf_page"), QStringLiteral("saved"), {kDesktop}, [](GalleryCanvas& canvas) {
        auto* w = canvas.keep(std::make_unique<test::FilingWorld>());
        const QString path = w->dir.filePath(QStringLiteral("briefing.pdf"));
        test::writeMarkedPlatePdf(path, {QPointF(300, 400)});
        canvas.setContent(new QWidget);
        canvas.afterShow([path, &canvas] {
            FssPdfScreen::open(canvas.window(), QStringLiteral("KPAO"), QStringLiteral("KSQL"), path, QDateTime(QDate(2026, 3, 7), QTime(9, 5), Qt::UTC));
        });
        canvas.waitFor([&canvas] {
            auto* viewer = canvas.window()->findChild<EmbeddedPdfViewer*>();
            return viewer && !viewer->isLoading();
        });
    });
    registry.add(QStringLiteral("route_briefing"), QStringLiteral("loading"), {kDesktop},
                 [](GalleryCanvas& canvas) { routeGalleryScreen(canvas, std::nullopt); });
    registry.add(QStringLiteral("route_briefing"), QStringLiteral("review_items"), {kDesktop, kCompact},
                 [](GalleryCanvas& canvas) { routeGalleryScreen(canvas, routeGalleryState(false)); });
    registry.add(QStringLiteral("route_briefing"), QStringLiteral("failed_section"), {kDesktop}, [](GalleryCanvas& canvas) {
        routeGalleryScreen(canvas, routeGalleryState(true));
        canvas.afterShow([&canvas] {
            QCoreApplication::processEvents();
            if (auto* tfrs = canvas.window()->findChild<QWidget*>(QStringLiteral("key_route_briefing_tfrs"))) {
                if (auto* scroll = canvas.window()->findChild<QScrollArea*>(QStringLiteral("key_route_briefing_list"))) {
                    scroll->ensureWidgetVisible(tfrs, 0, 200);
                }
            }
        });
    });
}

} // namespace qm::gallery
