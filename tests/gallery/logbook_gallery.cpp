// The logbook: each tab, filtered, empty, error and offline banner; the entry editor new, editing
// and with its checks failed; and the import preview sheet.
#include "gallery/gallery_registry.h"

#include "data/auth/fake_auth_session.h"
#include "data/backend/convex_client_provider.h"
#include "data/connectivity/connectivity_service.h"
#include "data/logbook/logbook_repository_impl.h"
#include "data/share/share_service.h"
#include "data/sync/sync_service.h"
#include "data/sync/user_data_cache.h"
#include "domain/logbook/flight_date.h"
#include "presentation/logbook/logbook_aircraft_source.h"
#include "presentation/logbook/logbook_bloc.h"
#include "presentation/logbook/logbook_entry_edit_screen.h"
#include "presentation/logbook/logbook_import_preview.h"
#include "presentation/logbook/logbook_screen.h"
#include "presentation/preferences/preferences_bloc.h"
#include "support/fake_convex_backend.h"
#include "support/fake_http_server.h"
#include "support/fake_network.h"
#include "support/recording_share_sink.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QJsonArray>
#include <QPushButton>
#include <QTabWidget>

namespace qm::gallery {
namespace {

// A pilot's logbook over a real cache, online against a fake backend or offline.
struct LogbookGalleryWorld {
    explicit LogbookGalleryWorld(bool online, int entries = 40)
    {
        LogbookRepositoryImpl::resetRefreshedThisSession();
        clock.setNowMs(QDateTime(QDate(2025, 3, 9), QTime(15, 0)).toMSecsSinceEpoch());
        server.start();
        auto m = std::make_unique<test::FakeMonitor>();
        auto r = std::make_unique<test::FakeResolver>();
        monitor = m.get();
        resolver = r.get();
        monitor->interfaces = online ? QList<NetworkInterfaceKind>{NetworkInterfaceKind::wifi} : QList<NetworkInterfaceKind>{};
        connectivity = std::make_unique<ConnectivityService>(QStringLiteral("probe.example"), std::move(m), std::move(r), clock);
        test::runTask(connectivity->checkConnectivity());
        convex = std::make_unique<ConvexClientProvider>(server.baseUrl(), clock);
        convex->initialize(&auth);
        cache = std::make_unique<UserDataCache>(dir.path(), clock);
        cache->setCurrentUser(QStringLiteral("pilot"));
        sync = std::make_unique<SyncService>(*cache, *connectivity, *convex, clock);
        QJsonArray docs;
        const QStringList airports = {QStringLiteral("KPAO"), QStringLiteral("KSQL"), QStringLiteral("KHAF"), QStringLiteral("KSJC"), QStringLiteral("KMRY")};
        for (int i = 0; i < entries; ++i) {
            const QDate date = QDate(2025, 3, 7).addDays(-i * 9);
            docs.append(QJsonObject{{QStringLiteral("_id"), QStringLiteral("s%1").arg(i)},
                                    {QStringLiteral("date"), FlightDate::toEpochMs(date)},
                                    {QStringLiteral("aircraftTailNumber"), i % 3 == 0 ? QStringLiteral("N739SP") : QStringLiteral("N5213K")},
                                    {QStringLiteral("aircraftType"), i % 3 == 0 ? QStringLiteral("C172") : QStringLiteral("PA28")},
                                    {QStringLiteral("departure"), airports[i % 5]},
                                    {QStringLiteral("destination"), airports[(i + 2) % 5]},
                                    {QStringLiteral("totalTime"), 0.8 + (i % 7) * 0.3},
                                    {QStringLiteral("picTime"), 0.8 + (i % 7) * 0.3},
                                    {QStringLiteral("nightTime"), i % 4 == 0 ? 0.6 : 0.0},
                                    {QStringLiteral("landingsDay"), 1 + i % 3},
                                    {QStringLiteral("landingsNight"), i % 4 == 0 ? 1 : 0},
                                    {QStringLiteral("landingsFullStop"), 1},
                                    {QStringLiteral("instrumentApproaches"), i % 5 == 1 ? 2 : 0},
                                    {QStringLiteral("flightRules"), i % 5 == 1 ? QStringLiteral("ifr") : QStringLiteral("vfr")},
                                    {QStringLiteral("hasTrack"), i % 2 == 0},
                                    {QStringLiteral("createdAt"), qint64(1'700'000'000'000)},
                                    {QStringLiteral("updatedAt"), qint64(1'700'000'000'000)}});
        }
        backend.handle(QStringLiteral("logbook:list"), [docs](const QJsonObject&) { return test::FakeConvexBackend::Answer::success(docs); });
        backend.handle(QStringLiteral("preferences:get"), [](const QJsonObject&) { return test::FakeConvexBackend::Answer::success(); });
        std::vector<QJsonObject> rows;
        for (const QJsonValue& d : docs) {
            rows.push_back(d.toObject());
        }
        test::runTask(cache->cacheLogbookEntries(rows));
        if (entries > 0) {
            LogbookEntry local;
            local.id = QStringLiteral("local_1");
            local.date = QDate(2025, 3, 8);
            local.aircraftTailNumber = QStringLiteral("N739SP");
            local.aircraftType = QStringLiteral("C172");
            local.departure = QStringLiteral("KPAO");
            local.destination = QStringLiteral("KMRY");
            local.totalTime = 1.4;
            local.landingsDay = 2;
            local.createdAt = clock.now();
            local.updatedAt = clock.now();
            test::runTask(cache->saveLogbookEntryWithQueuedOp(LogbookRepositoryImpl::createPayload(local), local.id, local, QStringLiteral("create")));
        }
        bloc = std::make_unique<LogbookBloc>(LogbookServices{*convex, *cache, *connectivity, *sync}, clock);
        preferences = std::make_unique<PreferencesBloc>(*convex, clock);
        share = std::make_unique<ShareService>(dir.path(), std::make_unique<test::RecordingShareSink>());
    }
    ~LogbookGalleryWorld()
    {
        bloc->close();
        preferences->close();
        resolver->release();
    }
    bool settled() const { return bloc->state().status == LogbookStatus::loaded || bloc->state().status == LogbookStatus::error; }

    test::TempDir dir;
    ManualClock clock;
    test::FakeHttpServer server;
    test::FakeConvexBackend backend{server};
    test::FakeAuthSession auth;
    test::FakeMonitor* monitor = nullptr;
    test::FakeResolver* resolver = nullptr;
    std::unique_ptr<ConnectivityService> connectivity;
    std::unique_ptr<ConvexClientProvider> convex;
    std::unique_ptr<UserDataCache> cache;
    std::unique_ptr<SyncService> sync;
    std::unique_ptr<LogbookBloc> bloc;
    std::unique_ptr<PreferencesBloc> preferences;
    std::unique_ptr<ShareService> share;
};

LogbookScreen* logbookGalleryScreen(GalleryCanvas& canvas, LogbookGalleryWorld* world, int tab = 0)
{
    auto* screen = new LogbookScreen(*world->bloc, world->preferences.get(), world->share.get(), world->clock);
    canvas.setContent(screen);
    world->bloc->add(LoadLogbookEntries{});
    if (tab != 0) {
        canvas.afterShow([screen, tab] { screen->findChild<QTabWidget*>(QStringLiteral("key_logbook_tabs"))->setCurrentIndex(tab); });
    }
    canvas.waitFor([world] { return world->settled(); });
    return screen;
}

LogbookEntry logbookGalleryEntry()
{
    LogbookEntry e;
    e.id = QStringLiteral("s3");
    e.date = QDate(2025, 3, 7);
    e.aircraftTailNumber = QStringLiteral("N739SP");
    e.aircraftType = QStringLiteral("C172");
    e.departure = QStringLiteral("KPAO");
    e.destination = QStringLiteral("KMRY");
    e.route = QStringLiteral("V25 SNS");
    e.totalTime = 1.27;
    e.picTime = 1.27;
    e.nightTime = 0.4;
    e.landingsDay = 2;
    e.landingsNight = 1;
    e.landingsFullStop = 3;
    e.instrumentApproaches = 1;
    e.flightRules = LogbookEntry::FlightRules::ifr;
    e.isCrossCountry = true;
    e.remarks = QStringLiteral("RNAV 31 at KMRY, marine layer at 1200");
    return e;
}

} // namespace

QM_GALLERY_ENTRIES(logbook)
{
    registry.add(QStringLiteral("logbook"), QStringLiteral("flights"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<LogbookGalleryWorld>(true));
        logbookGalleryScreen(canvas, world);
    });
    registry.add(QStringLiteral("logbook"), QStringLiteral("flights_filtered"), {kDesktop}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<LogbookGalleryWorld>(true));
        LogbookScreen* screen = logbookGalleryScreen(canvas, world);
        canvas.afterShow([screen, world] {
            test::waitUntil([world] { return world->settled(); });
            if (auto* chip = screen->findChild<QPushButton*>(QStringLiteral("key_logbook_year_2024"))) {
                chip->click();
            }
        });
    });
    registry.add(QStringLiteral("logbook"), QStringLiteral("offline_banner"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<LogbookGalleryWorld>(false));
        logbookGalleryScreen(canvas, world);
    });
    registry.add(QStringLiteral("logbook"), QStringLiteral("empty_offline"), {kDesktop}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<LogbookGalleryWorld>(false, 0));
        logbookGalleryScreen(canvas, world);
    });
    registry.add(QStringLiteral("logbook"), QStringLiteral("error"), {kDesktop}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<LogbookGalleryWorld>(false, 0));
        world->cache->setCurrentUser(std::nullopt);
        logbookGalleryScreen(canvas, world);
    });
    registry.add(QStringLiteral("logbook"), QStringLiteral("currency"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<LogbookGalleryWorld>(true));
        logbookGalleryScreen(canvas, world, 1);
    });
    registry.add(QStringLiteral("logbook"), QStringLiteral("totals"), {kDesktop}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<LogbookGalleryWorld>(true));
        logbookGalleryScreen(canvas, world, 2);
    });
    registry.add(QStringLiteral("logbook_edit"), QStringLiteral("new"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<LogbookGalleryWorld>(false, 0));
        auto* aircraft = canvas.keep(std::make_unique<StaticLogbookAircraftSource>(std::vector<LogbookAircraftChoice>{
            {QStringLiteral("a1"), QStringLiteral("N739SP"), QStringLiteral("C172")}, {QStringLiteral("a2"), QStringLiteral("N5213K"), QStringLiteral("PA28")}}));
        canvas.setContent(new LogbookEntryEditScreen(*world->bloc, aircraft, world->clock, std::nullopt));
    });
    registry.add(QStringLiteral("logbook_edit"), QStringLiteral("editing"), {kDesktop}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<LogbookGalleryWorld>(false, 0));
        auto* aircraft = canvas.keep(std::make_unique<StaticLogbookAircraftSource>(std::vector<LogbookAircraftChoice>{
            {QStringLiteral("a1"), QStringLiteral("N739SP"), QStringLiteral("C172")}}));
        canvas.setContent(new LogbookEntryEditScreen(*world->bloc, aircraft, world->clock, logbookGalleryEntry()));
    });
    registry.add(QStringLiteral("logbook_edit"), QStringLiteral("errors"), {kDesktop}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<LogbookGalleryWorld>(false, 0));
        auto* screen = new LogbookEntryEditScreen(*world->bloc, nullptr, world->clock, std::nullopt);
        canvas.setContent(screen);
        canvas.afterShow([screen] { screen->save(); });
    });
    registry.add(QStringLiteral("logbook_import_preview"), QStringLiteral("with_problems"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        auto* host = new QWidget;
        canvas.setContent(host);
        LogbookImportResult result;
        result.format = LogbookImportFormat::foreFlight;
        for (int i = 0; i < 30; ++i) {
            ImportedFlight f;
            f.date = QDate(2019, 5, 1).addDays(i * 70);
            f.aircraftTailNumber = QStringLiteral("N739SP");
            f.totalTime = 1.2;
            result.flights.push_back(f);
        }
        result.skippedRows = 2;
        result.warnings = {QStringLiteral("Line 14: unparsable date \"13/45/2020\" — skipped"), QStringLiteral("Line 29: missing total time — skipped")};
        canvas.afterShow([host, result] {
            QCoro::Task<bool> task = LogbookImportPreview::show(host, result);
            Q_UNUSED(task);
        });
    });
}

} // namespace qm::gallery
