// The data management screen, the update banners, the map's download chip with its sheet and the
// "Get started" card.
#include "gallery/gallery_registry.h"

#include "presentation/common/message_area.h"
#include "presentation/downloads/background_download_indicator.h"
#include "presentation/downloads/data_management_screen.h"
#include "presentation/downloads/data_update_banner.h"
#include "presentation/downloads/map_aviation_data_cta.h"
#include "presentation/downloads/data_bloc_rig.h"
#include "presentation/settings/us_state_picker_map.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qm::gallery {
namespace {

// The "now" of this gallery, taken from the rig's constant and not from the system clock. The
// other times are mostly offsets from it, so ages and remaining days stay the same on each run.
const QDateTime kDataGalleryNow = QDateTime::fromMSecsSinceEpoch(test::kDataRigNowMs, Qt::UTC);

// Ten state bundles whose numbers grow with their position, so that no two rows look alike. AZ (n
// = 0) has 12 MiB, 40 airports and 300 plates; WA (n = 9) has 12 + 63 = 75 MiB, 121 airports and
// 1065 plates.
PlatesManifest dataGalleryPlates()
{
    PlatesManifest m;
    m.version = QStringLiteral("2502");
    const char* codes[] = {"AZ", "CA", "CO", "FL", "NV", "NY", "OR", "TX", "UT", "WA"};
    int n = 0;
    for (const char* code : codes) {
        PlatesBundleInfo info;
        info.state = QString::fromLatin1(code);
        info.filename = info.state + QStringLiteral("_plates.zip");
        info.sizeBytes = (12 + 7 * n) * 1024LL * 1024;
        // The checksum is "sha" followed by the state code. The installed CA bundle below repeats
        // "shaCA" to match it, so a change of this pattern has to be made there too.
        info.sha256 = QStringLiteral("sha") + info.state;
        info.airportCount = 40 + 9 * n;
        info.plateCount = 300 + 85 * n;
        m.bundles.emplace_back(info.state, info);
        ++n;
    }
    return m;
}

// The version is 2501 for any bundle made here, one behind the 2502 of the plates manifest.
// Callers set bundles apart by the checksum alone.
PlateStateBundle dataGalleryBundle(const QString& code, const QString& sha)
{
    PlateStateBundle b;
    b.state = code;
    b.version = QStringLiteral("2501");
    b.checksum = sha;
    b.downloadedAt = kDataGalleryNow;
    return b;
}

// The fullest state, with a running download, a queue, three manifests and installed data. Several
// entries start from it and change some fields, so an edit here alters their pictures as well.
DataState dataGalleryDownloading()
{
    DataState s;
    s.status = DataStatus::downloading;
    s.currentDownload = DownloadType::vfrCharts;
    // Progress is a fraction of 1, so this is 46 percent.
    s.downloadProgress = 0.46;
    s.downloadStatus = QStringLiteral("Downloading...");
    // Only the plates download names a state; the terrain download has none and passes an empty
    // optional.
    s.downloadQueue = {QueuedDownload{QStringLiteral("1"), DownloadType::terrainData, std::nullopt, kDataGalleryNow},
                       QueuedDownload{QStringLiteral("2"), DownloadType::platesState, QStringLiteral("TX"), kDataGalleryNow}};
    DataManifest manifest;
    manifest.version = QStringLiteral("2502");
    // Three days into the cycle with 25 left, which makes the usual 28 days of aviation data.
    manifest.effectiveDate = kDataGalleryNow.addDays(-3);
    manifest.expirationDate = kDataGalleryNow.addDays(25);
    manifest.files[QStringLiteral("aviation_database")] = DataFile{QStringLiteral("aviation_database"), QStringLiteral("a.db.gz"), 187'000'000, {}};
    s.latestDataManifest = manifest;
    s.installedData.aviationDataVersion = QStringLiteral("2501");
    s.installedData.aviationDataInstalled = kDataGalleryNow.addDays(-20);
    // The flag is set by hand, to agree with the installed 2501 and the offered 2502: this
    // function fills in a plain state and nothing here compares the versions.
    s.aviationDataUpdateAvailable = true;
    ChartManifest charts;
    charts.version = QStringLiteral("12");
    // 2.4 billion bytes is more than a signed 32-bit integer holds (2,147,483,647), so this row
    // also needs sizes to be carried in 64 bits all the way to the label.
    charts.charts[QStringLiteral("vfr_sectionals")] = DataFile{QStringLiteral("vfr_sectionals"), QStringLiteral("vfr.mbtiles"), 2'400'000'000, {}};
    charts.charts[QStringLiteral("ifr_low")] = DataFile{QStringLiteral("ifr_low"), QStringLiteral("ifr_low.mbtiles"), 900'000'000, {}};
    s.latestChartsManifest = charts;
    // Of the two charts offered, the low IFR one is installed at 11 against 12, while the VFR one
    // has no installed version.
    s.installedData.ifrLowChartsVersion = QStringLiteral("11");
    s.latestPlatesManifest = dataGalleryPlates();
    // CA has the checksum of its manifest entry and CO has a different one, so the list holds one
    // bundle that matches the offer and one that doesn't.
    s.downloadedPlateBundles = {dataGalleryBundle(QStringLiteral("CA"), QStringLiteral("shaCA")), dataGalleryBundle(QStringLiteral("CO"), QStringLiteral("old"))};
    return s;
}

// The screen as the router shows it, with the window's message area.
DataManagementScreen* dataGalleryScreen(GalleryCanvas& canvas)
{
    // The host is what the canvas shows, while the caller gets the screen inside it to render
    // into. The layout makes the screen a child of the host, so the two live and end together.
    auto* host = new QWidget;
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    auto* screen = new DataManagementScreen;
    column->addWidget(screen);
    // Qt stacks a later child above its earlier siblings, so the message area is made once the
    // screen has joined the host.
    new MessageArea(host);
    canvas.setContent(host);
    return screen;
}

// A dark stand-in for the map under the overlays.
QWidget* dataGalleryMapBackdrop()
{
    // Made without a parent: the caller puts its overlay on it and then hands it to the canvas.
    auto* map = new QWidget;
    map->setAttribute(Qt::WA_StyledBackground);
    map->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #1B2A3A, stop:1 #2C3E50);"));
    return map;
}

} // namespace

QM_GALLERY_ENTRIES(data_management)
{
    registry.add(QStringLiteral("data_management"), QStringLiteral("nothing_installed"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        DataManagementScreen* screen = dataGalleryScreen(canvas);
        // A default state apart from its status: no manifests, no installed versions and no queue.
        // The state is rendered directly, so no bloc is involved.
        DataState s;
        s.status = DataStatus::success;
        screen->render(s, kDataGalleryNow);
    });
    registry.add(QStringLiteral("data_management"), QStringLiteral("no_plates_offered"), {QSize(1280, 1400), QSize(400, 1700)}, [](GalleryCanvas& canvas) {
        // The local services' data host: the checks are answered, and no plates manifest is served.
        DataManagementScreen* screen = dataGalleryScreen(canvas);
        DataState s;
        s.status = DataStatus::success;
        // The one difference from the entry above. It tells a plates check that was answered
        // without a manifest from a check that has not been made yet.
        s.platesManifestChecked = true;
        screen->render(s, kDataGalleryNow);
    });
    registry.add(QStringLiteral("data_management"), QStringLiteral("downloading_two_queued"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        DataManagementScreen* screen = dataGalleryScreen(canvas);
        screen->render(dataGalleryDownloading(), kDataGalleryNow);
    });
    registry.add(QStringLiteral("data_management"), QStringLiteral("updates_available"), {kDesktop}, [](GalleryCanvas& canvas) {
        DataManagementScreen* screen = dataGalleryScreen(canvas);
        DataState s = dataGalleryDownloading();
        // Turns the downloading state into an idle one. The current download, the queue and the
        // status have to change together; the old progress of 0.46 and its text stay in the state.
        s.currentDownload = DownloadType::none;
        s.downloadQueue.clear();
        s.status = DataStatus::success;
        // The base state leaves this unset although its low IFR charts are behind, so it is raised
        // here.
        s.chartsUpdateAvailable = true;
        screen->render(s, kDataGalleryNow);
    });
    registry.add(QStringLiteral("data_management"), QStringLiteral("plates_map"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        DataManagementScreen* screen = dataGalleryScreen(canvas);
        DataState s = dataGalleryDownloading();
        // With NV downloading, TX queued, and CA and CO installed, the map has states in different
        // conditions side by side. The queue is replaced so that it holds plates alone, without
        // the terrain download.
        s.currentDownload = DownloadType::platesState;
        s.currentDownloadState = QStringLiteral("NV");
        s.downloadQueue = {QueuedDownload{QStringLiteral("2"), DownloadType::platesState, QStringLiteral("TX"), kDataGalleryNow}};
        // Switched on before rendering, so that the single render call already finds the map
        // chosen.
        screen->setShowPlatesMap(true);
        screen->render(s, kDataGalleryNow);
        // Scrolling needs the final layout, so it waits until the screen is shown. Both widgets
        // are looked up by object name, and if one isn't found the view simply stays at the top.
        canvas.afterShow([screen] {
            // Bring the map and its legend below it into view.
            QWidget* legend = screen->findChild<QWidget*>(QStringLiteral("data_plates_legend"));
            if (auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("data_scroll")); legend && scroll) {
                scroll->ensureWidgetVisible(legend, 0, 16);
            }
        });
    });

    // The kind picks the branch in the builder below: 0 for data waiting to be activated, 1 for an
    // update, and anything else for a pre-release.
    struct BannerCase {
        const char* state;
        int kind;
    };
    for (const BannerCase& c : {BannerCase{"pending_activation", 0}, BannerCase{"update_available", 1}, BannerCase{"pre_release", 2}}) {
        // Copied out because the cases live only as long as the loop, while the builder runs with
        // its own copy.
        const int kind = c.kind;
        registry.add(QStringLiteral("data_update_banner"), QString::fromLatin1(c.state), {QSize(900, 120), QSize(400, 140)},
                     [kind](GalleryCanvas& canvas) {
                         // The canvas keeps the rig because the bloc is reached through it by
                         // reference and the banner is attached to that bloc by pointer.
                         auto* rig = canvas.keep(std::make_unique<test::DataBlocRig>());
                         DataBloc& bloc = rig->make();
                         DataState s;
                         DataManifest manifest;
                         manifest.version = QStringLiteral("2502");
                         manifest.effectiveDate = QDateTime(QDate(2025, 2, 20), QTime(9, 0), Qt::UTC);
                         manifest.expirationDate = manifest.effectiveDate.addDays(28);
                         s.latestDataManifest = manifest;
                         if (kind == 0) {
                             InstalledDataVersion pending;
                             pending.version = QStringLiteral("2502");
                             // Effective an hour before "now", so the pending data is already due;
                             // its 27 remaining days are counted from the same moment.
                             pending.effectiveDate = kDataGalleryNow.addSecs(-3600);
                             pending.expirationDate = kDataGalleryNow.addDays(27);
                             s.installedData.pendingAviationData = pending;
                         } else if (kind == 1) {
                             s.installedData.aviationDataVersion = QStringLiteral("2501");
                             s.aviationDataUpdateAvailable = true;
                         } else {
                             s.hasPreReleaseAvailable = true;
                             // The dismissed version is that of the current manifest, not the 2503
                             // offered below, so the dismissal and the pre-release concern
                             // different versions. The pre-release starts in 12 days and ends in
                             // 40, again 28 days.
                             s.dismissedBannerVersion = QStringLiteral("2502");
                             VersionSummary next;
                             next.version = QStringLiteral("2503");
                             next.effectiveDate = kDataGalleryNow.addDays(12);
                             next.expirationDate = kDataGalleryNow.addDays(40);
                             AvailableVersionsInfo versions;
                             versions.versions = {next};
                             s.availableVersions = versions;
                         }
                         // The state is set before the banner is attached, so the banner has to
                         // take it up on attaching. A method named emit compiles only where Qt's
                         // macro of that name is switched off.
                         bloc.emit(s);
                         auto* page = new QWidget;
                         page->setStyleSheet(QStringLiteral("background: #020617;"));
                         auto* column = new QVBoxLayout(page);
                         column->setContentsMargins(0, 0, 0, 0);
                         auto* banner = new DataUpdateBanner;
                         banner->attach(&bloc);
                         column->addWidget(banner);
                         // The stretch takes the spare height, so the banner keeps its own height
                         // at the top.
                         column->addStretch(1);
                         canvas.setContent(page);
                     });
    }

    registry.add(QStringLiteral("map_download_chip"), QStringLiteral("with_sheet"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        auto* rig = canvas.keep(std::make_unique<test::DataBlocRig>());
        DataBloc& bloc = rig->make();
        bloc.emit(dataGalleryDownloading());
        QWidget* map = dataGalleryMapBackdrop();
        auto* chip = new BackgroundDownloadIndicator(map);
        chip->attach(&bloc);
        canvas.setContent(map);
        canvas.afterShow([map, chip] {
            const QSize size = chip->sizeHint();
            // The backdrop has no layout, so the chip is placed by hand, and only after showing,
            // when the map has its real size. The details are opened last, once the chip is in
            // position.
            chip->setGeometry(map->width() - 12 - size.width(), map->height() - 170 - size.height(), size.width(), size.height());
            chip->openDetails();
        });
    });
    registry.add(QStringLiteral("map_download_chip"), QStringLiteral("chip_only"), {QSize(600, 400)}, [](GalleryCanvas& canvas) {
        auto* rig = canvas.keep(std::make_unique<test::DataBlocRig>());
        DataBloc& bloc = rig->make();
        DataState s = dataGalleryDownloading();
        s.currentDownload = DownloadType::platesState;
        s.currentDownloadState = QStringLiteral("TX");
        // Just short of done: rounded it reads 100 percent, cut off it reads 99, so the picture
        // shows how the last stretch is presented.
        s.downloadProgress = 0.996;
        s.downloadStatus = QStringLiteral("Saving to database...");
        bloc.emit(s);
        QWidget* map = dataGalleryMapBackdrop();
        auto* chip = new BackgroundDownloadIndicator(map);
        chip->attach(&bloc);
        canvas.setContent(map);
        canvas.afterShow([map, chip] {
            const QSize size = chip->sizeHint();
            // The chip sits 12 pixels from the right edge and 170 from the bottom. On this 600 by
            // 400 map, a chip of 200 by 40 would start at x = 388 and y = 190.
            chip->setGeometry(map->width() - 12 - size.width(), map->height() - 170 - size.height(), size.width(), size.height());
        });
    });
    registry.add(QStringLiteral("map_get_started"), QStringLiteral("card"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        auto* rig = canvas.keep(std::make_unique<test::DataBlocRig>());
        DataBloc& bloc = rig->make();
        DataState s;
        // A finished check with nothing installed, the condition in which the card is pictured.
        s.status = DataStatus::success;
        bloc.emit(s);
        QWidget* map = dataGalleryMapBackdrop();
        auto* cta = new MapAviationDataCta(map);
        cta->attach(&bloc);
        canvas.setContent(map);
        canvas.afterShow([map, cta] {
            const int height = cta->sizeHint().height();
            // Centred by hand, with a fixed width from the class and the height the card asks for.
            cta->setGeometry(map->width() / 2 - MapAviationDataCta::kWidth / 2, map->height() / 2 - height / 2, MapAviationDataCta::kWidth, height);
        });
    });
}

} // namespace qm::gallery
