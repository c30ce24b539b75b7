// The sync badge and its details sheet, one picture per state.
#include "gallery/gallery_main_window.h"
#include "gallery/gallery_registry.h"

#include "data/backend/convex_client_provider.h"
#include "data/connectivity/connectivity_service.h"
#include "data/sync/sync_service.h"
#include "data/sync/user_data_cache.h"
#include "presentation/sync/sync_bloc.h"
#include "presentation/common/holder_scope.h"
#include "presentation/common/main_window.h"
#include "presentation/sync/sync_status_indicator.h"
#include "support/fake_network.h"
#include "support/temp_dir.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>

namespace qm::gallery {
namespace {

// A sync holder over services that never reach anything: the pictures set its state directly.
struct SyncGalleryServices {
    test::TempDir dir;
    ManualClock clock;
    ConnectivityService connectivity{QStringLiteral("probe.invalid"), std::make_unique<test::FakeMonitor>(),
                                     std::make_unique<test::FakeResolver>(), clock};
    ConvexClientProvider convex{QStringLiteral("http://127.0.0.1:9"), clock};
    UserDataCache cache{dir.path(), clock};
    SyncService sync{cache, connectivity, convex, clock};
    SyncBloc bloc{sync, connectivity, cache};

    explicit SyncGalleryServices(const SyncState& state) { bloc.emit(state); }
    ~SyncGalleryServices() { bloc.close(); }
};

struct SyncGalleryCase {
    const char* state;
    SyncState value;
};

const SyncGalleryCase kSyncGalleryCases[] = {
    {"synced", {SyncStatus::synced, 0, true, true}},
    {"syncing", {SyncStatus::syncing, 2, true, true}},
    {"pending_one", {SyncStatus::pending, 1, true, true}},
    {"pending_three", {SyncStatus::pending, 3, true, true}},
    {"offline_status", {SyncStatus::offline, 0, true, true}},
    {"offline_with_queue", {SyncStatus::pending, 4, false, true}},
    {"offline_syncing", {SyncStatus::syncing, 1, false, true}},
    {"error", {SyncStatus::error, 0, true, true}},
};

// The badge as the map's status bar holds it: on the bar's surface, beside some text.
QWidget* syncStatusBar(SyncBloc& bloc)
{
    auto* bar = new QWidget;
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("background: #0F172A;"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);
    auto* text = new QLabel(QStringLiteral("GS 112 kt   ALT 4,500 ft"));
    text->setStyleSheet(QStringLiteral("color: #CBD5E1; font-size: 13px; background: transparent;"));
    row->addWidget(text);
    row->addStretch(1);
    row->addWidget(new SyncStatusIndicator(bloc));
    return bar;
}

// The details as a pilot opens them: the application's own window on the map, its sync holder
// put in the state, and the badge in the map's status bar clicked.
void syncDetailsOverMap(GalleryCanvas& canvas, const SyncState& state)
{
    auto* world = canvas.keep(std::make_unique<MainWindowGalleryWorld>());
    galleryMainWindow(canvas, *world, QStringLiteral("/map"), [state](MainWindow& window) {
        SyncBloc* bloc = window.sessionScope()->local<SyncBloc>();
        auto* badge = window.findChild<SyncStatusIndicator*>(QStringLiteral("map_status_sync"));
        if (bloc == nullptr || badge == nullptr) {
            qFatal("the map has no sync badge");
        }
        bloc->emit(state);
        QTest::mouseClick(badge, Qt::LeftButton);
    });
}

} // namespace

QM_GALLERY_ENTRIES(sync)
{
    registry.add(QStringLiteral("sync_status_indicator"), QStringLiteral("not_initialised"), {QSize(320, 56)}, [](GalleryCanvas& canvas) {
        auto* services = canvas.keep(std::make_unique<SyncGalleryServices>(SyncState{}));
        canvas.setContent(syncStatusBar(services->bloc));
    });
    for (const auto& c : kSyncGalleryCases) {
        const SyncState state = c.value;
        registry.add(QStringLiteral("sync_status_indicator"), QString::fromLatin1(c.state), {QSize(320, 56)},
                     [state](GalleryCanvas& canvas) {
                         auto* services = canvas.keep(std::make_unique<SyncGalleryServices>(state));
                         canvas.setContent(syncStatusBar(services->bloc));
                     });
    }
    for (const auto& c : kSyncGalleryCases) {
        const SyncState state = c.value;
        registry.add(QStringLiteral("sync_details_sheet"), QString::fromLatin1(c.state), {kDesktop, kCompact},
                     [state](GalleryCanvas& canvas) { syncDetailsOverMap(canvas, state); });
    }
}

} // namespace qm::gallery
