// The filing sheet (form with banners, submitting, status view), the filed-plans sheet with
// plans in several states, a route change and the as-filed details, and the pilot profiles.
#include "gallery/gallery_registry.h"

#include "data/filing/filing_profile_store.h"
#include "presentation/filing/filed_plan_status_sheet.h"
#include "presentation/filing/filing_cubit.h"
#include "presentation/filing/filing_sheet.h"
#include "presentation/filing/filing_status_cubit.h"
#include "presentation/filing/pilot_profile_screen.h"
#include "support/filing_world.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace qm::gallery {
namespace {

FilingServices filingGalleryServices(test::FilingWorld& w)
{
    FilingServices s;
    s.preferences = &w.preferences;
    s.clock = &w.clock;
    s.makeService = [&w] { return w.service(); };
    return s;
}

// A stored aircraft profile and two pilots, the first selected.
void filingGallerySeed(test::FilingWorld& w)
{
    FilingProfileStore store(w.preferences);
    IcaoFilingProfile profile;
    profile.typeDesignator = QStringLiteral("C182");
    profile.equipment = QStringLiteral("SGR");
    profile.surveillance = QStringLiteral("CB1");
    profile.colorMarkings = QStringLiteral("WHITE/BLUE");
    profile.homeBase = QStringLiteral("KFTW");
    test::runTask(store.saveAircraftProfile(QStringLiteral("N735GP"), profile));
    test::runTask(store.savePilotProfiles({{QStringLiteral("pilot-1"), QStringLiteral("Dana Whitfield"), QStringLiteral("817-555-0142"),
                                            QStringLiteral("PRIVATE_CERT"), false},
                                           {QStringLiteral("pilot-2"), QStringLiteral("Sam Ortega"), QStringLiteral("512-555-0110"),
                                            QStringLiteral("COMMERCIAL_CERT"), true}}));
    test::runTask(store.selectPilot(QStringLiteral("pilot-1")));
}

FilingSheet* filingGallerySheet(GalleryCanvas& canvas)
{
    auto* world = canvas.keep(std::make_unique<test::FilingWorld>());
    filingGallerySeed(*world);
    Aircraft aircraft;
    aircraft.id = QStringLiteral("a1");
    aircraft.tailNumber = QStringLiteral("N735GP");
    aircraft.type = QStringLiteral("C182");
    aircraft.cruiseSpeedKts = 138;
    aircraft.usableFuelGal = 87;
    aircraft.fuelBurnGph = 13.5;
    auto* sheet = new FilingSheet(FilingSheetInputs{QStringLiteral("KAUS"), QStringLiteral("KFTW"), QStringLiteral("CWK V17 ACT"), 9000,
                                                    qint64(3600 + 48 * 60), aircraft},
                                  filingGalleryServices(*world));
    canvas.setContent(sheet);
    canvas.waitFor([sheet] { return sheet->profilesLoaded(); });
    return sheet;
}

FilingStatusState filingGalleryPlans(test::FilingWorld& w)
{
    FiledPlan acked = w.plan(QStringLiteral("FP-41822"), FilingStatus::acknowledged, 3);
    acked.acknowledgedAtUtc = w.clock.now().addSecs(-600);
    acked.expectedRoute = QStringLiteral("CWK V17 ACT BOWIE");
    acked.lastCheckedUtc = w.clock.now().addSecs(-60);
    acked.filedFields = QMap<QString, QString>{{QStringLiteral("aircraftIdentifier"), QStringLiteral("N735GP")},
                                               {QStringLiteral("aircraftType"), QStringLiteral("C182")},
                                               {QStringLiteral("departureInstant"), QStringLiteral("2026-03-10T15:00:00.000Z")},
                                               {QStringLiteral("altitudeTypeA"), QStringLiteral("090")},
                                               {QStringLiteral("route"), QStringLiteral("CWK V17 ACT")},
                                               {QStringLiteral("flightDuration"), QStringLiteral("PT1H48M")},
                                               {QStringLiteral("fuelOnBoard"), QStringLiteral("PT6H27M")},
                                               {QStringLiteral("otherInfo"), QStringLiteral("PBN/C2 DOF/260310 REG/N735GP")}};
    FiledPlan active = w.plan(QStringLiteral("FP-41790"), FilingStatus::active, -0.5, QStringLiteral("VFR"));
    active.departure = QStringLiteral("KGTU");
    active.destination = QStringLiteral("KTPL");
    FiledPlan holding = w.plan(QStringLiteral("FP-41901"), FilingStatus::filed, 26, QStringLiteral("VFR"));
    holding.departure = QStringLiteral("KFTW");
    holding.destination = QStringLiteral("KLBB");
    FiledPlan rejected = w.plan(QStringLiteral("FP-41755"), FilingStatus::rejected, 1);
    return FilingStatusState{{rejected, holding, active, acked}, false, std::nullopt};
}

// Scrolls the shown form to its end, where the banners and the File button are.
void filingGalleryScrollToEnd(QWidget* sheet)
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    for (QScrollArea* scroll : sheet->findChildren<QScrollArea*>()) {
        if (scroll->isVisible()) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        }
    }
}

} // namespace

QM_GALLERY_ENTRIES(filing)
{
    const QSize sheetSize{560, 720};
    registry.add(QStringLiteral("filing_sheet"), QStringLiteral("form_banners"), {sheetSize}, [](GalleryCanvas& canvas) {
        FilingSheet* sheet = filingGallerySheet(canvas);
        canvas.afterShow([sheet] {
            FilingSheetState s;
            s.error = QStringLiteral("Flight Service rejected the plan:\nRoute: unknown fix ZZQ\nETD must be 30 minutes ahead");
            s.issues = {{QStringLiteral("Home base phone"), QStringLiteral("Phone number at the aircraft home base"), true},
                        {QStringLiteral("PBN"), QStringLiteral("R in equipment declares PBN capability — add PBN/ codes"), true},
                        {QStringLiteral("Alternate"), QStringLiteral("No alternate filed — required unless destination weather meets the 1-2-3 rule"), false}};
            sheet->cubit().emit(s);
            filingGalleryScrollToEnd(sheet);
        });
    });
    registry.add(QStringLiteral("filing_sheet"), QStringLiteral("aircraft_details"), {sheetSize}, [](GalleryCanvas& canvas) {
        FilingSheet* sheet = filingGallerySheet(canvas);
        canvas.afterShow([sheet] {
            sheet->findChild<QToolButton*>(QStringLiteral("key_filing_aircraft_summary"))->click();
            QCoreApplication::processEvents();
            for (QScrollArea* scroll : sheet->findChildren<QScrollArea*>()) {
                if (scroll->isVisible()) {
                    scroll->ensureWidgetVisible(sheet->findChild<QWidget*>(QStringLiteral("key_filing_home_base")), 0, 40);
                }
            }
        });
    });
    registry.add(QStringLiteral("filing_sheet"), QStringLiteral("submitting"), {sheetSize, kCompact}, [](GalleryCanvas& canvas) {
        FilingSheet* sheet = filingGallerySheet(canvas);
        canvas.afterShow([sheet] {
            FilingSheetState s;
            s.phase = FilingPhase::submitting;
            sheet->cubit().emit(s);
            filingGalleryScrollToEnd(sheet);
        });
    });
    registry.add(QStringLiteral("filing_sheet"), QStringLiteral("status_view"), {sheetSize}, [](GalleryCanvas& canvas) {
        FilingSheet* sheet = filingGallerySheet(canvas);
        canvas.afterShow([sheet] {
            FilingSheetState s;
            s.phase = FilingPhase::filed;
            s.handle = FilingHandle{QStringLiteral("FP-41822"), QStringLiteral("v1")};
            s.status = FilingStatus::filed;
            s.etdUtc = test::FilingWorld::start().addSecs(40 * 60);
            s.error = QStringLiteral("Flight Service is unreachable — check your connection and try again");
            sheet->cubit().emit(s);
        });
    });

    registry.add(QStringLiteral("filed_plans_sheet"), QStringLiteral("several"), {QSize(520, 900), kCompact}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<test::FilingWorld>());
        auto* cubit = canvas.keep(std::make_unique<FilingStatusCubit>(world->service(), world->store(), nullptr, nullptr, world->clock));
        auto* body = new FiledPlanStatusBody(*cubit, filingGalleryServices(*world), {}, nullptr);
        canvas.setContent(body);
        cubit->emit(filingGalleryPlans(*world));
        canvas.afterShow([body] {
            if (auto* toggle = body->findChild<QToolButton*>(QStringLiteral("key_filed_details_FP-41822"))) {
                toggle->click();
            }
        });
        canvas.waitFor([body] { return body->findChild<QWidget*>(QStringLiteral("key_filed_expected_FP-41822")) != nullptr; });
    });
    registry.add(QStringLiteral("filed_plans_sheet"), QStringLiteral("empty_with_error"), {QSize(520, 400)}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<test::FilingWorld>());
        auto* cubit = canvas.keep(std::make_unique<FilingStatusCubit>(world->service(), world->store(), nullptr, nullptr, world->clock));
        auto* body = new FiledPlanStatusBody(*cubit, filingGalleryServices(*world), {}, nullptr);
        canvas.setContent(body);
        cubit->emit(FilingStatusState{{}, false, QStringLiteral("Sign in to file flight plans")});
    });

    registry.add(QStringLiteral("pilot_profiles"), QStringLiteral("list"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<test::FilingWorld>());
        FilingProfileStore store(world->preferences);
        test::runTask(store.savePilotProfiles({{QStringLiteral("pilot-1"), QStringLiteral("Dana Whitfield"), QStringLiteral("817-555-0142"), {}, false},
                                               {QStringLiteral("pilot-2"), QStringLiteral("Sam Ortega"), QString(), {}, true},
                                               {QStringLiteral("pilot-3"), QStringLiteral("  "), QStringLiteral("512-555-0110"), {}, false}}));
        test::runTask(store.selectPilot(QStringLiteral("pilot-1")));
        auto* screen = new PilotProfileScreen(world->preferences, world->clock);
        canvas.setContent(screen);
        canvas.waitFor([screen] { return screen->manager()->isLoaded(); });
    });
    registry.add(QStringLiteral("pilot_profiles"), QStringLiteral("empty"), {kCompact}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<test::FilingWorld>());
        auto* screen = new PilotProfileScreen(world->preferences, world->clock);
        canvas.setContent(screen);
        canvas.waitFor([screen] { return screen->manager()->isLoaded(); });
    });
}

} // namespace qm::gallery
