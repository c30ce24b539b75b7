// The checklist list, editor and run (open and complete), the pad list with its template picker,
// every ink template with ink and fills, and the text pad.
#include "gallery/gallery_registry.h"

#include "core/utils/clock.h"
#include "data/backend/convex_client_provider.h"
#include "data/connectivity/connectivity_service.h"
#include "data/pads/scratchpad_pads_repository.h"
#include "data/sync/sync_service.h"
#include "data/sync/user_data_cache.h"
#include "core/preferences/preferences_store.h"
#include "presentation/checklists/checklist_bloc.h"
#include "presentation/checklists/checklist_edit_screen.h"
#include "presentation/checklists/checklist_list_screen.h"
#include "presentation/checklists/checklist_run_screen.h"
#include "presentation/pads/ink_pad_screen.h"
#include "presentation/pads/pad_list_screen.h"
#include "presentation/pads/scratchpad_pads_bloc.h"
#include "presentation/pads/text_pad_screen.h"
#include "support/fake_network.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace qm::gallery {
namespace {

// A backend client that reaches nothing (port 9 on 127.0.0.1), a user-data cache in a temporary
// folder and a sync service that stays offline.
struct PadsGalleryWorld {
    // The services are built in the order they need each other: the sync service takes the cache,
    // the connectivity service and the client by reference, so it comes after them. Members are
    // destroyed in reverse order of declaration, so the sync service goes before those three, and
    // the clock and temporary folder go last.
    PadsGalleryWorld()
    {
        auto monitor = std::make_unique<test::FakeMonitor>();
        auto resolver = std::make_unique<test::FakeResolver>();
        connectivity = std::make_unique<ConnectivityService>(QStringLiteral("probe.example"), std::move(monitor), std::move(resolver), clock);
        convex = std::make_unique<ConvexClientProvider>(QStringLiteral("http://127.0.0.1:9"), clock);
        cache = std::make_unique<UserDataCache>(dir.path(), clock);
        // The user is set before the sync service is built, so that service starts on a cache that
        // already has one.
        cache->setCurrentUser(QStringLiteral("gallery"));
        sync = std::make_unique<SyncService>(*cache, *connectivity, *convex, clock);
        preferences = std::make_unique<PreferencesStore>(dir.filePath(QStringLiteral("prefs.json")));
    }
    // Each call returns a new repository by value over the same client, cache, sync service and
    // clock. Two repositories from one world therefore meet only through those objects, and the
    // world has to outlive both.
    ScratchpadPadsRepository repository() { return ScratchpadPadsRepository(*convex, *cache, *sync, clock); }

    test::TempDir dir;
    // A fixed start time that moves only when an entry advances it, so ages come out the same on
    // each run.
    ManualClock clock{1'780'000'000'000};
    std::unique_ptr<ConnectivityService> connectivity;
    std::unique_ptr<ConvexClientProvider> convex;
    std::unique_ptr<UserDataCache> cache;
    std::unique_ptr<SyncService> sync;
    std::unique_ptr<PreferencesStore> preferences;
};

// A null response becomes an empty optional, not an empty string. The section flag is last, so a
// header row has to pass nullptr for the response first. Only the text is read as UTF-8; the id
// and response are read as Latin-1, so characters beyond that set belong in the text alone.
ChecklistItem galleryRow(const char* id, const char* text, const char* response = nullptr, bool section = false)
{
    return {QString::fromLatin1(id), QString::fromUtf8(text), response ? std::optional<QString>(QString::fromLatin1(response)) : std::nullopt,
            section};
}

// Two section headers (h1, h2) and six items to tick (a to f). The run entries tick by these ids,
// so an id changed here must be changed there too.
Checklist galleryBeforeTakeoff()
{
    Checklist c;
    c.id = QStringLiteral("bt");
    c.name = QStringLiteral("Before Takeoff");
    c.category = ChecklistCategory::takeoff;
    // Headers take up places in the vector like any row: h1 is at 0, "Parking brake" at 1 and
    // "Flight controls" at 2.
    c.items = {galleryRow("h1", "Run-up", nullptr, true), galleryRow("a", "Parking brake", "SET"), galleryRow("b", "Flight controls", "FREE & CORRECT"),
               galleryRow("c", "Fuel selector", "BOTH"), galleryRow("d", "Mixture", "RICH"), galleryRow("h2", "Lineup", nullptr, true),
               galleryRow("e", "Transponder", "ALT"), galleryRow("f", "Landing light", "ON")};
    return c;
}

// The order of the result matters: the action sheet entry takes element 1 and expects the template
// there. The set is built afresh on each call, so callers may change their copy.
std::vector<Checklist> galleryChecklists()
{
    Checklist pre;
    pre.id = QStringLiteral("pre");
    pre.name = QStringLiteral("Preflight Inspection");
    pre.category = ChecklistCategory::preflight;
    pre.items = {galleryRow("x", "Fuel quantity", "CHECK"), galleryRow("y", "Oil", "6-8 QT")};
    // Copied once the preflight list is complete, so the template has the same category and rows,
    // including the row ids x and y. Just the id, name and template flag are set apart.
    Checklist tmpl = pre;
    tmpl.id = QStringLiteral("tmpl");
    tmpl.name = QStringLiteral("C172 Preflight (template)");
    tmpl.isTemplate = true;
    Checklist cruise;
    cruise.id = QStringLiteral("cru");
    cruise.name = QStringLiteral("Cruise");
    cruise.category = ChecklistCategory::cruise;
    cruise.items = {galleryRow("z", "Mixture", "LEAN")};
    Checklist emergency;
    emergency.id = QStringLiteral("eng");
    emergency.name = QStringLiteral("Engine Failure");
    emergency.category = ChecklistCategory::emergency;
    emergency.items = {galleryRow("g", "Airspeed", "68 KIAS"), galleryRow("h", "Fuel selector", "BOTH")};
    return {pre, tmpl, galleryBeforeTakeoff(), cruise, emergency};
}

// The canvas keeps both the world and the bloc, and the world comes first because the bloc is
// built on its client and clock. The returned pointer owns nothing. Each call makes a new world,
// so an entry that needs the bloc twice must hold on to the pointer, as a second call gives an
// unrelated one.
ChecklistBloc* checklistBloc(GalleryCanvas& canvas)
{
    auto* world = canvas.keep(std::make_unique<PadsGalleryWorld>());
    return canvas.keep(std::make_unique<ChecklistBloc>(*world->convex, world->clock));
}

// Gives three wavy strokes of 31 points each, and one more for the blank template. The coordinates
// stay between 0 and 1: x runs from 0.35 to 0.35 + 30 * 0.012 = 0.71, and the rows lie around y =
// 0.62, 0.74 and 0.86.
std::vector<InkStroke> galleryInk(PadTemplate t)
{
    std::vector<InkStroke> strokes;
    // A hand-written squiggle on the lower rows, in both colours and both pens.
    for (int s = 0; s < 3; ++s) {
        InkStroke stroke;
        // Over s = 0, 1, 2 the colours are 0, 1, 0 and the widths thin, thin, thick, so both
        // colours and both widths occur.
        stroke.colour = s % 2;
        stroke.width = s == 2 ? InkStroke::thickWidth : InkStroke::thinWidth;
        for (int i = 0; i <= 30; ++i) {
            const double x = 0.35 + i * 0.012;
            // The wave swings 0.025 to either side while the rows are 0.12 apart, so neighbouring
            // strokes can't touch.
            stroke.points.push_back({x, 0.62 + s * 0.12 + 0.025 * std::sin(i * 0.8)});
        }
        strokes.push_back(stroke);
    }
    if (t == PadTemplate::blank) {
        // A stroke of a single point, the edge case where there is no line to draw between points.
        // The fields are given in the order points, width, colour.
        strokes.push_back({{{0.2, 0.2}}, InkStroke::thickWidth, 1});
    }
    return strokes;
}

// Pairs of a field key and its text. The default branch covers the templates shown with ink alone;
// a template added later also lands there without a compiler warning, so its fills have to be
// added by hand.
std::vector<PadFill> galleryFills(PadTemplate t)
{
    switch (t) {
    case PadTemplate::craft:
    case PadTemplate::popupIfr:
        return {{"C", "KSEA"}, {"R", "V23 SEA"}, {"A", "8500 ft"}, {"F", "120.4"}};
    case PadTemplate::atis:
        return {{"", "Kilo 1253Z"}};
    default:
        return {};
    }
}

} // namespace

QM_GALLERY_ENTRIES(checklists_pads)
{
    registry.add(QStringLiteral("checklist_list"), QStringLiteral("grouped"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        ChecklistBloc* bloc = checklistBloc(canvas);
        // The checklists are handed to the bloc as an event, because the world's client has no
        // backend to load them from.
        bloc->add(ChecklistsUpdated{galleryChecklists()});
        canvas.setContent(new ChecklistListScreen(*bloc));
    });
    registry.add(QStringLiteral("checklist_list"), QStringLiteral("empty"), {kDesktop}, [](GalleryCanvas& canvas) {
        // No update event is sent, so the screen shows the bloc as it was created.
        canvas.setContent(new ChecklistListScreen(*checklistBloc(canvas)));
    });
    registry.add(QStringLiteral("checklist_list"), QStringLiteral("action_sheet_template"), {kDesktop}, [](GalleryCanvas& canvas) {
        ChecklistBloc* bloc = checklistBloc(canvas);
        bloc->add(ChecklistsUpdated{galleryChecklists()});
        auto* screen = new ChecklistListScreen(*bloc);
        canvas.setContent(screen);
        // The sheet is opened after the screen is on show. Element 1 is the template.
        canvas.afterShow([screen] { screen->showActionSheet(galleryChecklists()[1]); });
    });
    registry.add(QStringLiteral("checklist_edit"), QStringLiteral("existing"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        // The editor is given its checklist directly, so the bloc needs no list of its own here.
        canvas.setContent(new ChecklistEditScreen(*checklistBloc(canvas), galleryBeforeTakeoff()));
    });
    registry.add(QStringLiteral("checklist_edit"), QStringLiteral("new"), {kDesktop}, [](GalleryCanvas& canvas) {
        canvas.setContent(new ChecklistEditScreen(*checklistBloc(canvas), std::nullopt));
    });
    registry.add(QStringLiteral("checklist_edit"), QStringLiteral("item_dialog"), {kDesktop}, [](GalleryCanvas& canvas) {
        auto* screen = new ChecklistEditScreen(*checklistBloc(canvas), galleryBeforeTakeoff());
        canvas.setContent(screen);
        canvas.afterShow([screen] { screen->openItemDialog(2); });
    });
    registry.add(QStringLiteral("checklist_run"), QStringLiteral("open"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        ChecklistBloc* bloc = checklistBloc(canvas);
        canvas.setContent(new ChecklistRunScreen(*bloc, galleryBeforeTakeoff()));
        // The toggles carry nothing but an item id, and the checklist reaches the bloc through no
        // event of this entry. They therefore follow the building of the screen, which is what
        // holds the checklist.
        bloc->add(ToggleItemCompletion{QStringLiteral("a")});
        bloc->add(ToggleItemCompletion{QStringLiteral("b")});
    });
    registry.add(QStringLiteral("checklist_run"), QStringLiteral("complete"), {kDesktop}, [](GalleryCanvas& canvas) {
        ChecklistBloc* bloc = checklistBloc(canvas);
        canvas.setContent(new ChecklistRunScreen(*bloc, galleryBeforeTakeoff()));
        // The ids of the six items; the headers h1 and h2 are left out. An item added to the
        // checklist needs its id here, or the run no longer ends complete.
        for (const char* id : {"a", "b", "c", "d", "e", "f"}) {
            bloc->add(ToggleItemCompletion{QString::fromLatin1(id)});
        }
    });

    registry.add(QStringLiteral("pad_list"), QStringLiteral("pads"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<PadsGalleryWorld>());
        ScratchpadPadsRepository repo = world->repository();
        // Each creation is run to its end before the clock moves on, so each pad gets its own
        // time. At the final clock value the ages are 27 h 30 min 20 s for "Notes", 90 min 20 s
        // for "ATIS" and 20 s for "ATC Clearance".
        test::runTask(repo.createPad(QStringLiteral("Notes"), PadTemplate::text, QStringLiteral("hello")));
        world->clock.advance(26 * 3600 * 1000);
        test::runTask(repo.createPad(QStringLiteral("ATIS"), PadTemplate::atis));
        world->clock.advance(90 * 60 * 1000);
        test::runTask(repo.createPad(QStringLiteral("ATC Clearance"), PadTemplate::craft));
        world->clock.advance(20 * 1000);
        // The bloc gets a repository of its own, which finds the three pads through the world they
        // share.
        auto* bloc = canvas.keep(std::make_unique<ScratchpadPadsBloc>(world->repository(), *world->preferences, world->clock));
        bloc->add(LoadPads{});
        canvas.setContent(new PadListScreen(*bloc, world->clock));
        // Loading finishes in its own time, so the picture waits for the loaded status and does
        // not catch the list halfway.
        canvas.waitFor([bloc] { return bloc->state().status == PadsStatus::loaded; });
    });
    registry.add(QStringLiteral("pad_list"), QStringLiteral("empty"), {kDesktop}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<PadsGalleryWorld>());
        auto* bloc = canvas.keep(std::make_unique<ScratchpadPadsBloc>(world->repository(), *world->preferences, world->clock));
        // The load is still requested with no pads stored, so this is the empty list after loading
        // and not the state before it.
        bloc->add(LoadPads{});
        canvas.setContent(new PadListScreen(*bloc, world->clock));
        canvas.waitFor([bloc] { return bloc->state().status == PadsStatus::loaded; });
    });
    registry.add(QStringLiteral("pad_list"), QStringLiteral("template_picker"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<PadsGalleryWorld>());
        auto* bloc = canvas.keep(std::make_unique<ScratchpadPadsBloc>(world->repository(), *world->preferences, world->clock));
        auto* screen = new PadListScreen(*bloc, world->clock);
        canvas.setContent(screen);
        // No load is requested here: the picker lies over a list that has not been loaded.
        canvas.afterShow([screen] { screen->showTemplatePicker(); });
    });
    // The text template is missing on purpose, as it has its own screen and entry below. The loop
    // variable is captured by value because the builder outlives the loop.
    for (PadTemplate t : {PadTemplate::blank, PadTemplate::craft, PadTemplate::atis, PadTemplate::flightFollowing, PadTemplate::popupIfr,
                          PadTemplate::hold}) {
        registry.add(QStringLiteral("ink_pad"), storedText(t), {kDesktop, kCompact}, [t](GalleryCanvas& canvas) {
            auto* world = canvas.keep(std::make_unique<PadsGalleryWorld>());
            ScratchpadPad pad;
            pad.id = QStringLiteral("local_gallery");
            pad.name = enumLabel(t);
            pad.padTemplate = t;
            // Ink and fills are encoded together into the one content string, the same field in
            // which a text pad holds its plain text.
            pad.content = encodeStrokes(galleryInk(t), galleryFills(t), std::nullopt);
            // The pad goes straight to the screen and is not created in the repository first, so
            // the repository holds no pad with this id.
            canvas.setContent(new InkPadScreen(pad, world->repository(), world->clock));
        });
    }
    registry.add(QStringLiteral("text_pad"), QStringLiteral("notes"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<PadsGalleryWorld>());
        ScratchpadPad pad;
        pad.id = QStringLiteral("local_text");
        pad.name = QStringLiteral("Notes");
        pad.padTemplate = PadTemplate::text;
        // Plain text with line breaks and one blank line, so the picture shows how both are laid
        // out.
        pad.content = QStringLiteral("KSEA ATIS Kilo 1253Z\nWind 160 at 12, vis 10, BKN 025\nAltimeter 29.92\n\nTaxi via A, B to 16L");
        canvas.setContent(new TextPadScreen(pad, world->repository(), world->clock));
    });
}

} // namespace qm::gallery
