// The share sheet with a file and with a text, and the exported PDF pages as a viewer shows them.
#include "gallery/gallery_registry.h"

#include "core/preferences/preferences_store.h"
#include "data/aircraft/wb_pdf_exporter.h"
#include "data/flight_plan/navlog_pdf_exporter.h"
#include "domain/aircraft/weight_balance_calculator.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/app_router.h"
#include "presentation/common/route_page.h"
#include "presentation/share/share_sheet.h"
#include "support/pdf_reader.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace qm::gallery {
namespace {

using namespace std::chrono_literals;

// The handbook example's aircraft: 1500 lb empty at 38.0 in, a rectangle from 1500 to 2550 lb
// and 35 to 47 in.
WeightBalanceProfile shareGalleryProfile()
{
    WeightBalanceProfile profile;
    profile.name = QStringLiteral("Normal");
    profile.emptyWeightLbs = 1500;
    profile.emptyWeightArm = 38.0;
    profile.maxGrossWeightLbs = 2550;
    profile.stations = {
        {QStringLiteral("Front Seats"), 37.0, 0, false},
        {QStringLiteral("Rear Seats"), 73.0, 0, false},
        {QStringLiteral("Baggage Area 1"), 95.0, 120, false},
        {QStringLiteral("Fuel"), 48.0, 318, true},
    };
    profile.envelope = {{1500, 35}, {1950, 35}, {2550, 41}, {2550, 47}, {1500, 47}};
    return profile;
}

QByteArray wbGalleryPdf(const WeightBalanceProfile& profile, const WeightBalanceCalculator::StationWeights& weights)
{
    const WeightBalanceResult result = WeightBalanceCalculator().calculate(profile, weights);
    return WBPdfExporter::buildPdfBytes(QStringLiteral("N12345 (C172S)"), profile, result);
}

NavLog navLogGalleryLog(int legCount, bool winds)
{
    const QDateTime departure(QDate(2026, 6, 1), QTime(15, 5), Qt::UTC);
    const char* ids[] = {"KPAO", "SJC", "OSI", "SNS", "KMRY", "CARME", "KSNS", "PRB", "KPRB", "RZS", "KSBA"};
    NavLog log;
    log.title = QStringLiteral("Coastal run to Santa Barbara");
    log.tailNumber = QStringLiteral("N12345");
    log.aircraftType = QStringLiteral("C172S");
    log.reserveType = FuelReserveType::vfrNight;
    log.windsApplied = winds;
    log.departureTime = departure;
    std::chrono::milliseconds elapsed{0};
    double fuel = 0;
    for (int i = 0; i < legCount; ++i) {
        NavLogLeg leg;
        leg.legNumber = i + 1;
        leg.fromId = i < 10 ? QString::fromLatin1(ids[i]) : QStringLiteral("WP%1").arg(i);
        leg.toId = i + 1 < 11 ? QString::fromLatin1(ids[i + 1]) : QStringLiteral("WP%1").arg(i + 1);
        leg.trueCourse = std::fmod(135.0 + i * 17.3, 360.0);
        leg.distanceNm = 8.4 + (i % 5) * 6.15;
        leg.altitudeFt = i == 0 ? 3500 : 5500;
        if (winds) {
            leg.windDirection = i % 4 == 3 ? std::nullopt : std::optional<double>(std::fmod(290 + i * 3, 360.0));
            leg.windSpeedKts = i % 4 == 3 ? 0.0 : 12.0 + i % 3;
        }
        leg.trueAirspeedKts = 112;
        leg.groundSpeedKts = winds ? 104 + (i % 3) * 5 : 112;
        leg.heading = std::fmod(leg.trueCourse + (winds ? 4.6 : 0), 360.0);
        leg.legTime = std::chrono::milliseconds(qint64(leg.distanceNm / leg.groundSpeedKts * 3600000));
        leg.legFuelGal = leg.legTime.count() / 3600000.0 * 8.5;
        elapsed += leg.legTime;
        fuel += leg.legFuelGal;
        leg.cumulativeTime = elapsed;
        leg.cumulativeFuelGal = fuel;
        leg.eta = departure.addMSecs(elapsed.count());
        log.legs.push_back(leg);
    }
    // Tanks filled for the trip and an hour more.
    const double onBoard = fuel + 8.5;
    for (auto& leg : log.legs) {
        leg.fuelRemainingGal = onBoard - leg.cumulativeFuelGal;
    }
    return log;
}

// One page as a viewer shows it: white paper on a dark desk, at one and a half times its size.
void pdfPageOnDesk(GalleryCanvas& canvas, const QByteArray& pdf, int page)
{
    const test::PdfReader reader(pdf);
    auto* desk = new QWidget;
    desk->setAttribute(Qt::WA_StyledBackground);
    desk->setStyleSheet(QStringLiteral("background: #334155;"));
    auto* layout = new QVBoxLayout(desk);
    layout->setContentsMargins(24, 24, 24, 24);
    auto* paper = new QLabel;
    paper->setAlignment(Qt::AlignCenter);
    // The renderer leaves the page transparent; a viewer lays it on white paper.
    const QImage ink = reader.render(page, 1.5);
    QImage sheet(ink.size(), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter(&sheet).drawImage(0, 0, ink);
    paper->setPixmap(QPixmap::fromImage(sheet));
    layout->addWidget(paper);
    canvas.setContent(desk);
}

const QSize kPortraitPage{918 + 48, 1188 + 48};
const QSize kLandscapePage{1188 + 48, 918 + 48};

struct ShareSheetGalleryFixture {
    test::TempDir dir;
    std::unique_ptr<PreferencesStore> prefs;
    ShareSheetGalleryFixture() : prefs(std::make_unique<PreferencesStore>(dir.filePath(QStringLiteral("preferences.json")))) {}
};

// The sheet as the pilot sees it: over the scaffold's current page. `after` acts on the sheet
// once it is open (a save, a failed open).
void shareSheetOverShell(GalleryCanvas& canvas, const ShareContent& content, std::function<void(ShareSheet&)> after = {})
{
    auto* fixture = canvas.keep(std::make_unique<ShareSheetGalleryFixture>());
    ShareContent shared = content;
    if (shared.file) {
        // Written here, not with TempDir::write: that would pull the tests' main() into the gallery.
        QFile file(fixture->dir.filePath(shared.file->path));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(wbGalleryPdf(shareGalleryProfile(), {{0, 340}, {3, 240}}));
        }
        shared.file->path = file.fileName();
    }
    auto* router = new AppRouter(*fixture->prefs);
    canvas.setContent(router);
    ShareSheet::Actions actions;
    actions.openUrl = [](const QUrl&) { return false; };
    actions.chooseSavePath = [](QWidget*, const QString&, std::function<void(const QString&)>) {};
    canvas.afterShow([router, shared, actions, after] {
        router->start();
        AdaptiveSheetOptions options;
        options.dialogMaxWidth = 520;
        options.dialogMaxHeight = 480;
        options.initialChildSize = 0.45;
        AdaptiveSheet* sheet = AdaptiveSheet::open(
            router->currentPage(), [shared, actions](AdaptiveSheet&) { return new ShareSheet(shared, actions); }, options);
        if (after) {
            after(*sheet->findChild<ShareSheet*>());
        }
    });
}

} // namespace

QM_GALLERY_ENTRIES(share)
{
    const ShareContent pdfFile{QStringLiteral("Weight & Balance N12345"), std::nullopt,
                               SharedFile{QStringLiteral("quillmarsh_wb_N12345.pdf"), QStringLiteral("application/pdf")}};
    const ShareContent waypointText{QStringLiteral("Quillmarsh waypoints (2)"),
                                    QStringLiteral("https://quillmarsh.app/s/w/9f2c41\nHOME  37.4611 -122.1150\nFARM  36.9857 -121.5521"),
                                    std::nullopt};
    registry.add(QStringLiteral("share_sheet"), QStringLiteral("file"), {kDesktop, kCompact},
                 [pdfFile](GalleryCanvas& canvas) { shareSheetOverShell(canvas, pdfFile); });
    registry.add(QStringLiteral("share_sheet"), QStringLiteral("text"), {kDesktop, kCompact},
                 [waypointText](GalleryCanvas& canvas) { shareSheetOverShell(canvas, waypointText); });
    registry.add(QStringLiteral("share_sheet"), QStringLiteral("text_copied"), {kDesktop},
                 [waypointText](GalleryCanvas& canvas) { shareSheetOverShell(canvas, waypointText, [](ShareSheet& s) { s.copyText(); }); });
    registry.add(QStringLiteral("share_sheet"), QStringLiteral("file_open_failed"), {kDesktop},
                 [pdfFile](GalleryCanvas& canvas) { shareSheetOverShell(canvas, pdfFile, [](ShareSheet& s) { s.openFile(); }); });

    struct WbCase {
        const char* state;
        WeightBalanceCalculator::StationWeights weights;
        int envelopePoints;
    };
    const WbCase wbCases[] = {
        {"within_limits", {{0, 340}, {3, 240}}, 5},
        {"overweight", {{0, 380}, {1, 340}, {2, 100}, {3, 318}}, 5},
        // A pilot up front, two heavy passengers behind and full baggage: the CG goes aft of 47 in.
        {"cg_out_of_limits", {{0, 170}, {1, 400}, {2, 120}, {3, 120}}, 5},
        {"no_envelope", {{0, 340}, {3, 240}}, 2},
    };
    for (const auto& c : wbCases) {
        const WbCase wb = c;
        registry.add(QStringLiteral("wb_pdf"), QString::fromLatin1(wb.state), {kPortraitPage}, [wb](GalleryCanvas& canvas) {
            WeightBalanceProfile profile = shareGalleryProfile();
            profile.envelope.resize(size_t(wb.envelopePoints));
            pdfPageOnDesk(canvas, wbGalleryPdf(profile, wb.weights), 0);
        });
    }
    registry.add(QStringLiteral("wb_pdf"), QStringLiteral("one_weight_envelope"), {kPortraitPage}, [](GalleryCanvas& canvas) {
        WeightBalanceProfile profile = shareGalleryProfile();
        profile.envelope = {{2000, 35}, {2000, 41}, {2000, 47}};
        pdfPageOnDesk(canvas, wbGalleryPdf(profile, {{0, 340}, {3, 160}}), 0);
    });

    registry.add(QStringLiteral("navlog_pdf"), QStringLiteral("with_winds"), {kLandscapePage},
                 [](GalleryCanvas& canvas) { pdfPageOnDesk(canvas, NavLogPdfExporter::buildPdfBytes(navLogGalleryLog(10, true), QStringLiteral("KSFO winds - valid 18Z")), 0); });
    registry.add(QStringLiteral("navlog_pdf"), QStringLiteral("no_winds"), {kLandscapePage},
                 [](GalleryCanvas& canvas) { pdfPageOnDesk(canvas, NavLogPdfExporter::buildPdfBytes(navLogGalleryLog(4, false), QStringLiteral("no winds")), 0); });
    for (int page = 0; page < 2; ++page) {
        registry.add(QStringLiteral("navlog_pdf"), QStringLiteral("fifty_legs_page_%1").arg(page + 1), {kLandscapePage}, [page](GalleryCanvas& canvas) {
            pdfPageOnDesk(canvas, NavLogPdfExporter::buildPdfBytes(navLogGalleryLog(50, true), QStringLiteral("KSFO winds - valid 18Z")), page);
        });
    }
}

} // namespace qm::gallery
