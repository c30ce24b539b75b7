// The hazard products: SIGMET cards and detail sheets, PIREP markers and the PIREP sheet, both
// TFR detail sheets in their three states, and the NOTAM search sheet. The SIGMETs, AIRMETs and
// PIREPs are read from their bulletins' texts.
#include "gallery/gallery_registry.h"
#include "gallery/gallery_weather_fixtures.h"

#include "data/auth/authenticated_http_client.h"
#include "data/weather/weather_service.h"
#include "presentation/notam/notam_search_result_model.h"
#include "presentation/notam/notam_search_sheet.h"
#include "presentation/tfr/tfr_detail_sheet.h"
#include "presentation/weather/pirep_detail_sheet.h"
#include "presentation/weather/pirep_overlay_marker.h"
#include "presentation/weather/sigmet_card.h"
#include "presentation/weather/sigmet_detail_sheet.h"
#include "presentation/weather/tfr_detail_sheet.h"
#include "support/fake_http_server.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qm::gallery {
namespace {

const QDateTime kHazardNow = QDateTime(QDate(2025, 7, 4), QTime(19, 30), Qt::UTC);

QWidget* hazardPage(QWidget* content, const char* name)
{
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    page->setAttribute(Qt::WA_StyledBackground);
    page->setStyleSheet(QStringLiteral("#%1 { background: #0F172A; }").arg(QString::fromLatin1(name)));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(content);
    return page;
}

const qint64 kHazardNowMs = kHazardNow.toMSecsSinceEpoch();

Sigmet gallerySigmet()
{
    return gallerySigmetFromRaw(QStringLiteral("WSUS32 KKCI 041855\nSIGC\nCONVECTIVE SIGMET 45C\nVALID UNTIL 2055Z\nCO NM\n"
                                               "FROM 40NW DEN-30SE PUB-60W TBE\nAREA SEV TS MOV FROM 24025KT. TOPS ABV FL450."),
                                kHazardNowMs);
}

// The AIRMETs and the SIGMET of the card list, each its own bulletin.
Sigmet galleryTurbulenceAirmet()
{
    return gallerySigmetFromRaw(QStringLiteral("WAUS45 KKCI 041445\nSLCT WA 041445\nAIRMET TANGO UPDT 2 FOR TURB VALID UNTIL 042100\n"
                                               "AIRMET TURB...CO WY\nMOD TURB BTN FL180 AND FL400. CONDS CONTG BYD 21Z THRU 03Z."),
                                kHazardNowMs);
}

Sigmet galleryIcingSigmet()
{
    return gallerySigmetFromRaw(QStringLiteral("WSUS05 KKCI 041720\nSLCO WS 041720\nSIGMET OSCAR 2 VALID UNTIL 042120\nCO UT\n"
                                               "FROM 30N DEN TO 40E GJT TO 50W DEN\nOCNL SEV ICE BTN 080 AND FL160. CONDS CONTG BYD 2120Z."),
                                kHazardNowMs);
}

// Issued in the morning and ended at 1920Z: shown as expired at the gallery's 1930Z.
Sigmet galleryExpiredAirmet()
{
    return gallerySigmetFromRaw(QStringLiteral("WAUS45 KKCI 040845\nSLCS WA 040845\nAIRMET SIERRA UPDT 1 FOR MTN OBSCN VALID UNTIL 041920\n"
                                               "AIRMET MTN OBSCN...CO\nMTNS OBSC BY CLDS/PCPN. CONDS ENDG 1920Z."),
                                kHazardNowMs);
}

const LatLng kHazardDen{39.8, -104.7};

// The urgent report of severe clear-air turbulence, and a routine trace of ice.
Pirep galleryPirep(bool urgent)
{
    if (urgent) {
        return galleryPirepFromRaw(QStringLiteral("DEN UUA /OV DEN270015/TM 1902/FL085/TP B737/SK BKN025/WX FV05SM -SHRA BR/"
                                                  "TB SEV CAT 070-105/IC LGT-MOD RIME 090"),
                                   kHazardDen, kHazardNowMs);
    }
    return galleryPirepFromRaw(QStringLiteral("APA UA /OV APA/TM 1902/FL110/TP C172/IC TRC"), {39.57, -104.85}, kHazardNowMs);
}

Tfr galleryTfr(TfrType type, qint64 startOffset, qint64 endOffset)
{
    Tfr t;
    t.notamNumber = QStringLiteral("5/4421");
    t.facility = QStringLiteral("ZDV");
    t.effectiveDate = kHazardNow.addSecs(startOffset);
    t.expireDate = kHazardNow.addSecs(endOffset);
    t.tfrType = type;
    t.city = QStringLiteral("Denver");
    t.state = QStringLiteral("CO");
    t.altitudeHighFt = 3000;
    t.radiusNm = 3.0;
    t.centerLat = 39.74;
    t.centerLon = -105.02;
    t.description = QStringLiteral("Stadium event at Empower Field. No UAS operations. Aircraft must remain clear of the area unless "
                                   "authorized by ATC.");
    return t;
}

QWidget* scrolled(QWidget* content)
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    return scroll;
}

// The search sheet over a fake weather API on 127.0.0.1.
struct SearchWorld {
    ManualClock clock;
    test::FakeHttpServer server;
    AuthenticatedHttpClient tokens{clock};
};

QByteArray galleryNotamAnswer()
{
    return R"({"success": true, "data": [
      {"notamNumber": "07/112", "location": "DEN", "classification": "DOMESTIC", "feature": "RWY", "effectiveStart": "2025-07-04T12:00:00Z",
       "effectiveEnd": "2025-07-05T04:00:00Z", "text": "RWY 17R/35L CLSD", "fullText": "!DEN 07/112 DEN RWY 17R/35L CLSD 2507041200-2507050400"},
      {"notamNumber": "5/2961", "location": "DEN", "classification": "FDC", "feature": "NAV", "effectiveStart": "2025-06-20T00:00:00Z",
       "text": "IAP DENVER INTL, DENVER, CO. ILS OR LOC RWY 16R, AMDT 3... LOC MINIMUMS NA. TEMPORARY CHANGE DUE TO GLIDE SLOPE OUT OF SERVICE PENDING FLIGHT CHECK COMPLETION"},
      {"notamNumber": "07/098", "location": "APA", "classification": "DOMESTIC", "feature": "TWY", "effectiveStart": "2025-07-01T13:00:00Z",
       "effectiveEnd": "2025-07-31T23:00:00Z", "text": "TWY A BTN TWY A7 AND TWY A9 CLSD"},
      {"notamNumber": "07/077", "location": "BJC", "classification": "DOMESTIC", "feature": "OBST", "effectiveStart": "2025-07-02T00:00:00Z",
       "text": "OBST CRANE (ASN 2025-ANM-1234) 395430N1050730W (1.2NM NW BJC) 5830FT (180FT AGL) FLAGGED AND LGTD"},
      {"notamNumber": "07/060", "location": "DEN", "classification": "DOMESTIC", "feature": "COM", "effectiveStart": "2025-07-03T00:00:00Z",
       "text": "COM ATIS FREQ 134.025 U/S"}
    ]})";
}

void searchEntry(GalleryRegistry& registry, const char* state, const QString& query, bool failing)
{
    registry.add(QStringLiteral("notam_search_sheet"), QString::fromLatin1(state), {QSize(600, 760)}, [query, failing](GalleryCanvas& canvas) {
        SearchWorld* world = canvas.keep(std::make_unique<SearchWorld>());
        world->server.start();
        world->server.on("GET", QStringLiteral("/api/v1/notams/search"),
                         test::FakeHttpServer::Response::json(failing ? QByteArray(R"({"success": false, "error": "NOTAM search is unavailable right now"})")
                                                                      : galleryNotamAnswer()));
        auto* sheet = new NotamSearchSheet(std::make_unique<WeatherService>(world->server.baseUrl(), world->tokens, world->clock), world->clock);
        canvas.setContent(sheet);
        if (query.isEmpty()) {
            return;
        }
        canvas.afterShow([sheet, world, query] {
            sheet->findChild<QLineEdit*>(QStringLiteral("notam_search_field"))->setText(query);
            world->clock.advance(NotamSearchSheet::kDebounceMs);
        });
        canvas.waitFor([sheet, world] { return world->server.requestCount(QStringLiteral("/api/v1/notams/search")) > 0 && !sheet->isLoading(); });
    });
}

} // namespace

QM_GALLERY_ENTRIES(hazards)
{
    registry.add(QStringLiteral("sigmet_card"), QStringLiteral("sigmet_and_airmets"), {QSize(420, 520)}, [](GalleryCanvas& canvas) {
        auto* list = new QWidget;
        auto* column = new QVBoxLayout(list);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);
        column->addWidget(new SigmetCard(gallerySigmet(), kHazardNow));
        column->addWidget(new SigmetCard(galleryTurbulenceAirmet(), kHazardNow));
        column->addWidget(new SigmetCard(galleryIcingSigmet(), kHazardNow));
        column->addWidget(new SigmetCard(galleryExpiredAirmet(), kHazardNow));
        column->addStretch();
        canvas.setContent(hazardPage(list, "sigmet_cards"));
    });
    registry.add(QStringLiteral("sigmet_detail_sheet"), QStringLiteral("sigmet"), {QSize(520, 900)}, [](GalleryCanvas& canvas) {
        canvas.setContent(hazardPage(scrolled(new SigmetDetailSheet(gallerySigmet(), kHazardNow)), "sigmet_sheet_page"));
    });
    registry.add(QStringLiteral("sigmet_detail_sheet"), QStringLiteral("airmet"), {QSize(520, 900)}, [](GalleryCanvas& canvas) {
        canvas.setContent(hazardPage(scrolled(new SigmetDetailSheet(galleryTurbulenceAirmet(), kHazardNow)), "airmet_sheet_page"));
    });
    registry.add(QStringLiteral("pirep_markers"), QStringLiteral("urgent_and_routine"), {QSize(420, 200)}, [](GalleryCanvas& canvas) {
        auto* strip = new QWidget;
        auto* grid = new QGridLayout(strip);
        grid->setContentsMargins(24, 24, 24, 24);
        grid->setHorizontalSpacing(28);
        const Pirep plain = galleryPirepFromRaw(QStringLiteral("BJC UA /OV BJC/TM 1915/FLUNKN/TP PA28/RM SMOOTH"), {39.91, -105.12}, kHazardNowMs);
        const Pirep cloud =
            galleryPirepFromRaw(QStringLiteral("FNL UA /OV FNL090010/TM 1910/FL065/TP C182/SK OVC008-TOP045"), {40.45, -104.89}, kHazardNowMs);
        const std::pair<Pirep, const char*> markers[] = {
            {galleryPirep(true), "UUA SEV TURB"}, {galleryPirep(false), "UA TRC ICE"}, {cloud, "UA CIG 800"}, {plain, "UA no altitude"}};
        int column = 0;
        for (const auto& [pirep, caption] : markers) {
            grid->addWidget(new PirepOverlayMarker(pirep, {}), 0, column, Qt::AlignHCenter);
            auto* label = new QLabel(QString::fromLatin1(caption));
            label->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 11px;"));
            grid->addWidget(label, 1, column++, Qt::AlignHCenter);
        }
        strip->setStyleSheet(QStringLiteral("background: #334155;")); // a map-like backdrop
        canvas.setContent(strip);
    });
    registry.add(QStringLiteral("pirep_detail_sheet"), QStringLiteral("urgent"), {QSize(520, 1000)}, [](GalleryCanvas& canvas) {
        canvas.setContent(hazardPage(scrolled(new PirepDetailSheet(galleryPirep(true), kHazardNow)), "pirep_sheet_page"));
    });
    registry.add(QStringLiteral("pirep_detail_sheet"), QStringLiteral("routine"), {QSize(520, 700)}, [](GalleryCanvas& canvas) {
        canvas.setContent(hazardPage(scrolled(new PirepDetailSheet(galleryPirep(false), kHazardNow.addSecs(40 * 60))), "pirep_sheet_page"));
    });
    const struct {
        const char* state;
        TfrType type;
        qint64 start;
        qint64 end;
    } tfrStates[] = {
        {"active", TfrType::specialEvents, -3600, 7200},
        {"upcoming", TfrType::presidential, 86400, 2 * 86400},
        {"expired", TfrType::unknown, -2 * 86400, -86400},
    };
    for (const auto& c : tfrStates) {
        const Tfr tfr = galleryTfr(c.type, c.start, c.end);
        registry.add(QStringLiteral("tfr_detail_sheet"), QString::fromLatin1(c.state), {QSize(520, 860)}, [tfr](GalleryCanvas& canvas) {
            canvas.setContent(hazardPage(scrolled(new TfrDetailSheet(tfr, kHazardNow, DistanceUnits::km)), "tfr_sheet_page"));
        });
        registry.add(QStringLiteral("briefing_tfr_detail_sheet"), QString::fromLatin1(c.state), {QSize(520, 900)}, [tfr](GalleryCanvas& canvas) {
            canvas.setContent(hazardPage(scrolled(new briefing::TfrDetailSheet(tfr, kHazardNow, QStringLiteral("www.1800wxbrief.com"))),
                                         "briefing_tfr_sheet_page"));
        });
    }
    searchEntry(registry, "hint", QString(), false);
    searchEntry(registry, "results", QStringLiteral("CLSD"), false);
    searchEntry(registry, "error", QStringLiteral("ILS"), true);
}

} // namespace qm::gallery
