// The waypoint search sheet (dialog and bottom sheet), the identifier suggestions under a box and
// the insert-midpoint sheet, over fake aviation records and real user waypoints.
#include "gallery/gallery_registry.h"

#include "data/backend/convex_client_provider.h"
#include "data/connectivity/connectivity_service.h"
#include "data/sync/sync_service.h"
#include "data/sync/user_data_cache.h"
#include "data/waypoints/user_waypoints_repository.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/flight_plan/insert_midpoint_sheet.h"
#include "presentation/route/ident_suggestions_field.h"
#include "presentation/route/waypoint_search_content.h"
#include "presentation/route/waypoint_search_modal.h"
#include "support/fake_network.h"
#include "support/fake_waypoint_sources.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace qm::gallery {
namespace {

// Bay Area records of every kind, two user waypoints, and a clock the pictures move by hand.
struct SearchGalleryWorld {
    test::TempDir dir;
    ManualClock clock;
    ConnectivityService connectivity{QStringLiteral("probe.invalid"), std::make_unique<test::FakeMonitor>(),
                                     std::make_unique<test::FakeResolver>(), clock};
    ConvexClientProvider convex{QStringLiteral("http://127.0.0.1:9"), clock};
    UserDataCache cache{dir.path(), clock};
    SyncService sync{cache, connectivity, convex, clock};
    test::FakeWaypointWorld records;

    SearchGalleryWorld()
    {
        using W = test::FakeWaypointWorld;
        records.airports = {W::airport("OAK", "KOAK", "Metropolitan Oakland International", {37.7213, -122.2208}),
                            W::airport("O27", QString(), "Oakdale Municipal", {37.7563, -120.8000})};
        records.airports[0].city = QStringLiteral("Oakland");
        records.airports[1].city = QStringLiteral("Oakdale");
        records.navaids = {W::navaid("OAK", "Oakland", {37.7259, -122.2236})};
        records.fixes = {W::fix("OAKLE", {37.70, -122.30}), W::fix("OAKEY", {38.90, -121.00}), W::fix("BOAKS", {37.65, -122.40})};
        records.fixes[2].category = FixCategory::enroute;
        cache.setCurrentUser(QStringLiteral("pilot"));
        UserWaypointsRepository::forgetLastRefresh();
        test::runTask(userWaypoints().create(QStringLiteral("OAKGRV"), QStringLiteral("Oak grove strip, grass 2400 ft"), 37.90, -122.60));
    }
    ~SearchGalleryWorld()
    {
        records.holding = false;
        records.gate.open();
    }
    UserWaypointsRepository userWaypoints() { return UserWaypointsRepository({convex, cache, sync}, clock); }
    std::shared_ptr<WaypointSearchService> service()
    {
        return std::make_shared<WaypointSearchService>(
            WaypointSearchSources{std::make_shared<test::FakeWaypointAirports>(records), std::make_shared<test::FakeWaypointNavaids>(records),
                                  std::make_shared<test::FakeWaypointFixes>(records)},
            userWaypoints());
    }
};

// A dark stand-in for the map under the sheets.
QWidget* searchGalleryBackdrop()
{
    auto* backdrop = new QWidget;
    backdrop->setAutoFillBackground(true);
    QPalette palette = backdrop->palette();
    palette.setColor(QPalette::Window, QColor(0x1B, 0x2A, 0x3A));
    backdrop->setPalette(palette);
    return backdrop;
}

void searchSheetIn(GalleryCanvas& canvas, const QString& typed)
{
    auto* world = canvas.keep(std::make_unique<SearchGalleryWorld>());
    canvas.setContent(searchGalleryBackdrop());
    auto content = std::make_shared<QPointer<WaypointSearchContent>>();
    canvas.afterShow([&canvas, world, typed, content] {
        AdaptiveSheet* sheet = WaypointSearchModal::open(canvas.window(), world->service(), LatLng{37.62, -122.38}, world->clock);
        *content = sheet->findChild<WaypointSearchContent*>();
        if (!typed.isEmpty()) {
            (*content)->searchBox()->setText(typed);
            world->clock.advance(WaypointSearchContent::kDebounceMs);
        }
    });
    canvas.waitFor([content] { return *content && !(*content)->isSearching(); });
}

void midpointSheetIn(GalleryCanvas& canvas, bool loading)
{
    auto* world = canvas.keep(std::make_unique<SearchGalleryWorld>());
    world->records.holding = loading;
    canvas.setContent(searchGalleryBackdrop());
    canvas.afterShow([&canvas, world] {
        InsertMidpointSheet::open(canvas.window(), LatLng{37.7050, -122.2650}, 2, world->service(), [](const LatLng&, int) {},
                                  [](const WaypointSearchResult&, int) {});
    });
    if (!loading) {
        canvas.waitFor([&canvas] {
            auto* sheet = canvas.window()->findChild<InsertMidpointSheet*>();
            return sheet && !sheet->isLoading();
        });
    }
}

} // namespace

QM_GALLERY_ENTRIES(waypoint_search)
{
    registry.add(QStringLiteral("waypoint_search_sheet"), QStringLiteral("hits_every_kind"), {kDesktop, kCompact},
                 [](GalleryCanvas& c) { searchSheetIn(c, QStringLiteral("OAK")); });
    registry.add(QStringLiteral("waypoint_search_sheet"), QStringLiteral("empty"), {kDesktop},
                 [](GalleryCanvas& c) { searchSheetIn(c, QString()); });
    registry.add(QStringLiteral("waypoint_search_sheet"), QStringLiteral("no_results"), {kCompact},
                 [](GalleryCanvas& c) { searchSheetIn(c, QStringLiteral("QQQ")); });
    registry.add(QStringLiteral("ident_suggestions_field"), QStringLiteral("list_under_box"), {QSize(520, 420)}, [](GalleryCanvas& c) {
        auto* world = c.keep(std::make_unique<SearchGalleryWorld>());
        auto* form = new QWidget;
        auto* column = new QVBoxLayout(form);
        column->setContentsMargins(16, 16, 16, 16);
        auto* label = new QLabel(QStringLiteral("Identifier"));
        label->setStyleSheet(QStringLiteral("color: #94A3B8;"));
        column->addWidget(label);
        auto* box = new QLineEdit;
        box->setPlaceholderText(QStringLiteral("Add waypoint"));
        auto* field = new IdentSuggestionsField(box, world->service(), world->clock, {LatLng{37.62, -122.38}, false, {}});
        column->addWidget(field);
        column->addStretch();
        c.setContent(form);
        c.afterShow([&c, world, box] {
            c.window()->activateWindow();
            QApplication::setActiveWindow(c.window());
            box->setFocus();
            box->setText(QStringLiteral("OAK"));
            world->clock.advance(IdentSuggestionsField::kDebounceMs);
        });
        c.waitFor([field] { return field->isListShown(); });
    });
    registry.add(QStringLiteral("insert_midpoint_sheet"), QStringLiteral("loading"), {kDesktop},
                 [](GalleryCanvas& c) { midpointSheetIn(c, true); });
    registry.add(QStringLiteral("insert_midpoint_sheet"), QStringLiteral("results"), {kDesktop, kCompact},
                 [](GalleryCanvas& c) { midpointSheetIn(c, false); });
}

} // namespace qm::gallery
