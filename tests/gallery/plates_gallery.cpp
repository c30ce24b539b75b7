// The plate viewer (own-ship on the plate, the edge arrow, a plain plate, a missing file), the
// approach briefing sheet (full and failed), the full-screen plan view, and the plate and
// approach overlays on the moving map.
#include "gallery/gallery_approach_plate.h"
#include "gallery/gallery_registry.h"

#include "core/preferences/preferences_store.h"
#include "data/procedures/approach_briefing_service.h"
#include "platform/location/location_service.h"
#include "platform/map/map_view.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_network.h"
#include "presentation/approach/approach_briefing_sheet.h"
#include "presentation/approach/approach_vector_plate.h"
#include "presentation/approach/map_approach_overlay.h"
#include "presentation/common/holder_scope.h"
#include "presentation/location/location_bloc.h"
#include "presentation/map/map_screen.h"
#include "presentation/plates/georef_plate_viewer.h"
#include "presentation/plates/map_plate_overlay.h"
#include "presentation/plates/pdf_page_view.h"
#include "presentation/plates/plate_overlay_service.h"
#include "support/approach_briefing_fakes.h"
#include "support/fake_position_source.h"
#include "support/temp_dir.h"

#include <QElapsedTimer>
#include <QVBoxLayout>

namespace qm::gallery {
namespace {

// The ILS 28R the briefing fakes give, as the plate draws it: the fixes in flying order to the
// threshold, and the missed approach's holding fix.
const std::vector<ApproachPlateFix> kGalleryApproachFixes = {
    {QStringLiteral("CEPIN"), {37.50, -121.90}, QStringLiteral("4000")},
    {QStringLiteral("AXMUL"), {37.55, -122.03}, QStringLiteral("4000/3000")},
    {QStringLiteral("DUMBA"), {37.58, -122.12}, QStringLiteral("1800")},
    {QStringLiteral("FITKI"), {37.60, -122.20}, QStringLiteral("1000")},
    {QStringLiteral("RW28R"), {37.615, -122.36}, QStringLiteral("TDZE 10")},
};
// Kept out of kGalleryApproachFixes because alongApproach interpolates between neighbours in that
// list, and the hold is not on the way to the threshold. The position matches the two OAK legs in
// fillBriefing, so moving one means moving the other.
const ApproachPlateFix kGalleryMissedHold{QStringLiteral("OAK"), {37.72, -122.22}, QStringLiteral("3000")};
// True course in degrees. It both draws the plate and serves as the own-ship heading in the scenes
// on final, so the aircraft symbol lines up with the drawn course.
constexpr double kGalleryFinalCourse = 297;

// A point a fraction of the way from one fix to the next.
LatLonResult alongApproach(std::size_t fromFix, double fraction)
{
    // The index is unchecked and the next fix is read too, so fromFix may run from 0 to 3 with the
    // five fixes above.
    const LatLng a = kGalleryApproachFixes[fromFix].location;
    const LatLng b = kGalleryApproachFixes[fromFix + 1].location;
    // Plain linear interpolation in degrees, which is close enough over legs this short. For
    // example alongApproach(2, 0.5) lies between DUMBA and FITKI: latitude 37.58 + 0.02 * 0.5 =
    // 37.59 and longitude -122.12 - 0.08 * 0.5 = -122.16.
    return {a.latitude + (b.latitude - a.latitude) * fraction, a.longitude + (b.longitude - a.longitude) * fraction};
}

// A drawn approach plate with the georeference of its plan view, a location holder fed by hand,
// the preferences and the hand-off.
struct PlatesGalleryWorld {
    // Declared first because members are built in declaration order and prefs takes its file path
    // from it. Destruction runs in reverse, so the directory outlasts everything that was given a
    // path inside it.
    test::TempDir dir;
    ManualClock clock;
    PreferencesStore prefs{dir.filePath(QStringLiteral("preferences.json"))};
    TileNetwork network;
    TileImageCache cache;
    Endpoints endpoints;
    // The source's answer is set to pending, so the positions the scenes show come from fixAt and
    // not from this service. clock must stay declared above, since both the service and the holder
    // are built from it.
    LocationService service{clock, [](QObject* parent) {
                                auto* source = new test::FakePositionSource(parent);
                                source->answer = test::FakePositionSource::Answer::pending;
                                return source;
                            }};
    LocationBloc location{service, clock};
    PlateOverlayService handOff;
    QString pdfPath;
    // Returned by the call that writes the PDF, so it belongs to exactly that page. The scenes
    // pass it to the viewer or the hand-off, and one uses it to turn page coordinates into a
    // position.
    PlateGeoref georef;
    test::BriefingFakeAirports airports;
    test::BriefingFakeProcedures procedures;
    // Started only by the map scene, once it is shown; its wait condition reads it.
    QElapsedTimer shown;

    PlatesGalleryWorld()
    {
        // A loopback address, so the map's street tile requests stay on this machine and the
        // picture does not depend on a public tile server.
        endpoints.streetMapTiles = QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png");
        pdfPath = dir.filePath(QStringLiteral("00375IL28R.pdf"));
        // pdfPath must be set before this line, as the file is written there. The plate gets the
        // same fixes and hold that the scenes and the briefing legs use, which keeps the symbol,
        // the plate and the briefing in agreement.
        georef = writeApproachPlatePdf(pdfPath, kGalleryApproachFixes, kGalleryMissedHold, kGalleryFinalCourse).georef;
        fillBriefing();
    }
    // The destructor body runs before any member is destroyed, so the holder is closed while the
    // service and clock it was built from still exist.
    ~PlatesGalleryWorld() { location.close(); }

    // Describes the PDF the constructor wrote; the id is the file name without its extension.
    // platesGalleryViewer replaces pdfPath in its own copy, which is how one scene can point at a
    // file that does not exist.
    Plate plate() const
    {
        Plate p;
        p.id = QStringLiteral("00375IL28R");
        p.airportId = QStringLiteral("KSFO");
        p.name = QStringLiteral("ILS OR LOC RWY 28R (SPECIAL AIRCREW AND AIRCRAFT CERTIFICATION REQUIRED)");
        p.pdfPath = pdfPath;
        return p;
    }

    // Puts a complete tracking state straight into the holder, bypassing the service and its
    // source. The scenes call it before they build the viewer, so the position is already there
    // when the viewer is given the holder.
    void fixAt(LatLonResult at, double heading = 280)
    {
        LocationState s;
        s.status = LocationStatus::tracking;
        s.position = LatLng{at.lat, at.lon};
        s.speed = 55;
        s.heading = heading;
        location.emit(s);
    }

    // Fills both fakes with one consistent approach. The airport is filed under SFO, while the
    // plate and the procedure handed to the sheet say KSFO, so keep both spellings in mind when
    // changing either.
    void fillBriefing()
    {
        airports.knownId = QStringLiteral("SFO");
        AirportModel airport;
        airport.id = QStringLiteral("SFO");
        airport.elevation = 13;
        airport.hasControlTower = true;
        airports.airport = airport;
        airports.runways = {test::sfoRunway28R()};
        const auto frequency = [](FrequencyType type, double mhz) {
            Frequency f;
            f.airportId = QStringLiteral("ABC");
            f.type = type;
            f.frequency = mhz;
            return FrequencyModel(f);
        };
        airports.frequencies = {frequency(FrequencyType::atis, 118.85), frequency(FrequencyType::ground, 121.8),
                                frequency(FrequencyType::tower, 120.5), frequency(FrequencyType::approach, 135.65),
                                frequency(FrequencyType::ctaf, 122.95)};
        // Builds one leg from literals. A std::nullopt leaves that field unset, as with the course
        // of the IF leg that starts the approach, or both altitudes of the HM leg.
        const auto leg = [](const char* fix, const char* desc, LatLng at, AltitudeDescriptor descriptor, std::optional<int> a1,
                            std::optional<int> a2, const char* term, std::optional<double> course, std::optional<int> speed) {
            ProcedureWaypoint w;
            w.fixId = QString::fromLatin1(fix);
            // Each literal is four characters wide, blanks included, and must stay so: the codes
            // for CEPIN and AXMUL, "E  B" and "E B ", differ only in the column of their second
            // letter.
            w.waypointDesc = QString::fromLatin1(desc);
            w.location = at;
            w.altitudeDesc = descriptor;
            // For a between restriction the higher limit goes here and the lower one in altitude2:
            // AXMUL has 4000 and 3000, which the plate draws as 4000/3000. The other restrictions
            // use this field alone.
            w.altitude1 = a1;
            w.altitude2 = a2;
            w.pathTerm = QString::fromLatin1(term);
            w.outboundCourse = course;
            w.speedLimit = speed;
            return w;
        };
        // Leg courses are magnetic, as published (final 281°); the fixes lie on the 297° true line.
        procedures.legs = {
            leg("CEPIN", "E  B", {37.50, -121.90}, AltitudeDescriptor::atOrAbove, 4000, std::nullopt, "IF", std::nullopt, 210),
            leg("AXMUL", "E B ", {37.55, -122.03}, AltitudeDescriptor::between, 4000, 3000, "TF", 281, std::nullopt),
            leg("DUMBA", "E  A", {37.58, -122.12}, AltitudeDescriptor::at, 1800, std::nullopt, "TF", 281, std::nullopt),
            leg("FITKI", "E  D", {37.60, -122.20}, AltitudeDescriptor::atOrAbove, 1000, std::nullopt, "TF", 281, std::nullopt),
            leg("RW28R", "G  E", {37.615, -122.36}, AltitudeDescriptor::at, 60, std::nullopt, "TF", 281, std::nullopt),
            leg("OAK", "V   ", {37.72, -122.22}, AltitudeDescriptor::atOrAbove, 3000, std::nullopt, "CF", 30, std::nullopt),
            leg("OAK", "E   ", {37.72, -122.22}, AltitudeDescriptor::none, std::nullopt, std::nullopt, "HM", 117, std::nullopt),
        };
    }

    // Builds a new service over the two fakes on each call. A scene that wants different data must
    // change the fakes before calling it, as the error scene does with the legs.
    std::shared_ptr<ApproachBriefingService> briefingService() { return std::make_shared<ApproachBriefingService>(procedures, airports); }
};

// Shows a viewer for the world's plate with the given path and georeference, then waits until it
// has settled. The viewer receives pointers and references into the world, so the world must
// already be held by the canvas.
GeorefPlateViewer* platesGalleryViewer(GalleryCanvas& canvas, PlatesGalleryWorld& world, std::optional<QString> path,
                                       std::optional<PlateGeoref> georef)
{
    Plate plate = world.plate();
    plate.pdfPath = std::move(path);
    auto* viewer = new GeorefPlateViewer(plate, std::move(georef), PlateViewerServices{world.prefs, &world.location, &world.handOff});
    canvas.setContent(viewer);
    canvas.waitFor([viewer] {
        // An error message ends the wait as well as a sharp page does. Without that branch the
        // missing file scene could not finish, because it has no page to become sharp.
        return !viewer->isLoading() && (viewer->errorMessage() || (viewer->pdfView() && viewer->pdfView()->isSharp()));
    });
    return viewer;
}

// Shows the briefing sheet for one procedure of KSFO on a dark frame. The service is made here, so
// the world's fakes must be in their final state before the call.
ApproachBriefingSheet* platesGallerySheet(GalleryCanvas& canvas, PlatesGalleryWorld& world, const char* procedureId)
{
    Procedure procedure;
    procedure.airportId = QStringLiteral("KSFO");
    procedure.procedureId = QString::fromLatin1(procedureId);
    procedure.type = ProcedureType::approach;
    auto* sheet = new ApproachBriefingSheet(procedure, world.briefingService(), nullptr);
    auto* frame = new QWidget;
    // The style rule selects by this name, so the background applies to the frame alone and does
    // not cascade into the sheet's own widgets. The name and the selector have to change together.
    frame->setObjectName(QStringLiteral("plates_gallery_frame"));
    frame->setStyleSheet(QStringLiteral("#plates_gallery_frame { background: #020617; }"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sheet);
    canvas.setContent(frame);
    // Waits only for loading to end and does not ask how it ended, which lets the full and the
    // failed sheet share this helper.
    canvas.waitFor([sheet] { return !sheet->isLoading(); });
    return sheet;
}

} // namespace

// Each builder creates its own world and captures nothing, so no scene can leave a position, a
// preference or an edited fake behind for the next one.
QM_GALLERY_ENTRIES(plates)
{
    const QList<QSize> both{kDesktop, kCompact};
    registry.add(QStringLiteral("plate_viewer"), QStringLiteral("own_ship_on_plate"), both, [](GalleryCanvas& canvas) {
        // keep takes over the world and hands back a plain pointer, so the world is still there
        // for the callbacks and wait conditions that run after this builder has returned.
        auto* world = canvas.keep(std::make_unique<PlatesGalleryWorld>());
        world->fixAt(alongApproach(2, 0.5), kGalleryFinalCourse);
        platesGalleryViewer(canvas, *world, world->pdfPath, world->georef);
    });
    registry.add(QStringLiteral("plate_viewer"), QStringLiteral("night_view"), both, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<PlatesGalleryWorld>());
        // Set before the viewer is created, so the preference is already in the store the viewer
        // is given.
        world->prefs.setBool(GeorefPlateViewer::kNightViewPreference, true);
        world->fixAt(alongApproach(2, 0.5), kGalleryFinalCourse);
        platesGalleryViewer(canvas, *world, world->pdfPath, world->georef);
    });
    registry.add(QStringLiteral("plate_viewer"), QStringLiteral("off_screen_arrow"), both, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<PlatesGalleryWorld>());
        // East of the plate's page, inbound.
        world->fixAt(world->georef.pdfToLatLon(900, 300), 270);
        platesGalleryViewer(canvas, *world, world->pdfPath, world->georef);
    });
    registry.add(QStringLiteral("plate_viewer"), QStringLiteral("zoomed_own_ship"), {kDesktop}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<PlatesGalleryWorld>());
        // Two fifths of the way from FITKI to RW28R: latitude 37.60 + 0.015 * 0.4 = 37.606 and
        // longitude -122.20 - 0.16 * 0.4 = -122.264.
        world->fixAt(alongApproach(3, 0.4), kGalleryFinalCourse);
        GeorefPlateViewer* viewer = platesGalleryViewer(canvas, *world, world->pdfPath, world->georef);
        canvas.afterShow([viewer] {
            if (PdfPageView* view = viewer->pdfView()) {
                // The anchor is a share of the view's size, so this has to wait until the view is
                // laid out. In a view of 1000 by 800 it would be the point (620, 480).
                view->zoomAbout(3.0, QPointF(view->width() * 0.62, view->height() * 0.6));
            }
        });
    });
    registry.add(QStringLiteral("plate_viewer"), QStringLiteral("plain_plate"), both, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<PlatesGalleryWorld>());
        // With no georeference the page cannot be tied to the ground, so this scene sets no
        // position either.
        platesGalleryViewer(canvas, *world, world->pdfPath, std::nullopt);
    });
    registry.add(QStringLiteral("plate_viewer"), QStringLiteral("file_missing"), both, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<PlatesGalleryWorld>());
        // Nothing writes gone.pdf into the temporary directory, so the load fails although the
        // georeference is valid, and the wait ends on the error message.
        platesGalleryViewer(canvas, *world, world->dir.filePath(QStringLiteral("gone.pdf")), world->georef);
    });

    const QSize sheetSize(520, 700);
    // The second size keeps the width and only adds height, so more of the same layout is visible
    // without scrolling.
    registry.add(QStringLiteral("approach_briefing_sheet"), QStringLiteral("full"), {sheetSize, QSize(520, 1500)}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<PlatesGalleryWorld>());
        platesGallerySheet(canvas, *world, "I28R");
    });
    registry.add(QStringLiteral("approach_briefing_sheet"), QStringLiteral("error"), {sheetSize}, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<PlatesGalleryWorld>());
        // Must come before platesGallerySheet, which builds the service and starts the sheet; the
        // airport data stays in place, so only the procedure lacks content.
        world->procedures.legs.clear();
        platesGallerySheet(canvas, *world, "I28R");
    });
    registry.add(QStringLiteral("approach_plan_view"), QStringLiteral("full_screen"), both, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<PlatesGalleryWorld>());
        ApproachBriefingSheet* sheet = platesGallerySheet(canvas, *world, "I28R");
        canvas.afterShow([sheet] {
            // The plan view is looked up inside the sheet when the callback runs. If there is
            // none, the step is skipped and the sheet stays as it is.
            if (auto* plan = sheet->findChild<ApproachVectorPlate*>()) {
                plan->showFullScreen();
            }
        });
    });

    registry.add(QStringLiteral("map_screen"), QStringLiteral("plate_and_approach_overlays"), both, [](GalleryCanvas& canvas) {
        auto* world = canvas.keep(std::make_unique<PlatesGalleryWorld>());
        auto* host = new QWidget;
        auto* scope = new HolderScope(host);
        // MapScreenServices carries no location holder, so the scope on the host supplies it. This
        // is done before MapScreen is created under that host.
        scope->adopt(world->location);
        auto* layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* screen = new MapScreen(MapScreenServices{world->network, world->cache, world->clock, world->prefs, world->endpoints,
                                                       world->dir.path(), nullptr},
                                     MapRouteArgs{}, host);
        layout->addWidget(screen);
        canvas.setContent(host);
        auto* plates = new MapPlateOverlay(*screen, world->handOff);
        auto* approach = new MapApproachOverlay(*screen, [world] { return world->briefingService(); }, {});
        // Posted after MapPlateOverlay has been built on the same hand-off service, so the overlay
        // exists by the time the plate is waiting.
        world->handOff.setPendingOverlay(world->plate(), world->georef);
        canvas.afterShow([world, approach] {
            // Started before the route is passed on, so the time is already running when the
            // briefing requested below arrives.
            world->shown.start();
            std::vector<Waypoint> route(2);
            route[0].type = WaypointType::fix;
            route[0].identifier = QStringLiteral("CEPIN");
            // The procedure is named on the fix and the airport comes as the second point. The
            // overlay gets nothing else here to tell it which approach to show.
            route[0].procedureId = QStringLiteral("I28R");
            route[1].type = WaypointType::airport;
            route[1].identifier = QStringLiteral("SFO");
            approach->updateApproachOverlay(route);
        });
        canvas.waitFor([world, plates, approach] {
            // The plate image and the briefing arrive independently, so both are required. The
            // extra time, over 1.5 seconds since the scene was shown, lets the map settle. It is
            // tested last, after the briefing that is requested once the timer runs.
            return plates->hasOverlayImage() && approach->briefing() && world->shown.elapsed() > 1500;
        });
    });
}

} // namespace qm::gallery
