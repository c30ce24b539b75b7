/*
 * Checks what the two overlays add to a real map screen, and what the approach briefing sheet
 * shows. The fixture puts a MapScreen into a host widget; a test then creates a plate or approach
 * overlay on it, feeds it a plate or a route, and reads the result back from the screen's
 * inputs().features or from a grabbed frame. Loading plates and briefings is asynchronous, so
 * results are awaited with waitUntil before they are read. The sheet tests need no map: they run
 * the sheet directly on fake airports and procedures.
 */
#include "core/preferences/preferences_store.h"
#include "data/procedures/approach_briefing_service.h"
#include "platform/location/location_service.h"
#include "platform/map/map_view.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_network.h"
#include "presentation/approach/approach_briefing_sheet.h"
#include "presentation/approach/approach_overlay_layer.h"
#include "presentation/approach/map_approach_overlay.h"
#include "presentation/common/adaptive_sheet.h"
#include "presentation/common/holder_scope.h"
#include "presentation/location/location_bloc.h"
#include "presentation/map/map_chart_controller.h"
#include "presentation/map/map_screen.h"
#include "presentation/plates/map_plate_overlay.h"
#include "presentation/plates/plate_overlay_service.h"
#include "support/approach_briefing_fakes.h"
#include "support/fake_position_source.h"
#include "support/plate_pdf_fixture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qm {
namespace {

// Positions on a 612 by 792 page, the first one its exact middle. The same list draws the marks
// into the PDF and fits the georeference, so the two agree.
const std::vector<QPointF> kMapMarks = {{306, 396}, {350, 430}, {260, 360}};

class MapOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Street tiles are asked for on this machine only, so no test depends on a tile server.
        m_endpoints.streetMapTiles = QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png");
        m_service = std::make_unique<LocationService>(m_clock, [](QObject* parent) {
            auto* source = new test::FakePositionSource(parent);
            // The source is left pending, so no position arrives during a test.
            source->answer = test::FakePositionSource::Answer::pending;
            return source;
        });
        m_location = std::make_unique<LocationBloc>(*m_service, m_clock);
        m_host = std::make_unique<QWidget>();
        m_host->resize(800, 600);
        // The scope is a child of the host, where widgets below it can find the location holder.
        // It is handed a reference; m_location keeps the ownership.
        auto* scope = new HolderScope(m_host.get());
        scope->adopt(*m_location);
        m_pdfPath = m_dir.filePath(QStringLiteral("KSFO_ILS28R_map.pdf"));
        test::writeMarkedPlatePdf(m_pdfPath, kMapMarks, QSizeF(612, 792), 1, 10);
        std::vector<LatLonResult> positions;
        for (const QPointF& mark : kMapMarks) {
            // The tests use rotatedTruth() again to work out where each mark must appear on the
            // map.
            positions.push_back(test::rotatedTruth(mark));
        }
        m_georef = test::fitGeoref(kMapMarks, positions, QSizeF(612, 792));
    }

    void TearDown() override
    {
        // The host goes first and takes the screen and the scope with it, so nothing in the window
        // still uses the location holder when it is closed.
        m_host.reset();
        m_location->close();
    }

    // With show false the window stays hidden and the map gets no layout, which lets a test act
    // before the map is ready; it then calls showHost() itself. The host owns the screen.
    MapScreen* make(bool show)
    {
        MapScreenServices services{m_network, m_cache, m_clock, m_prefs, m_endpoints, m_dir.path(), nullptr, nullptr};
        m_screen = new MapScreen(services, MapRouteArgs{}, m_host.get());
        m_screen->setGeometry(0, 0, 800, 600);
        if (show) {
            showHost();
        }
        return m_screen;
    }

    void showHost()
    {
        m_host->show();
        EXPECT_TRUE(test::waitUntil([this] { return m_screen->mapView()->isReady() && !m_screen->charts().isLoading(); }));
    }

    // The plates share one file and differ only in their id, which is what the tests tell them
    // apart by.
    Plate plate(const QString& id) const
    {
        Plate p;
        p.id = id;
        p.airportId = QStringLiteral("KSFO");
        p.name = QStringLiteral("ILS OR LOC RWY 28R");
        p.pdfPath = m_pdfPath;
        return p;
    }

    // Must stay ahead of m_prefs, whose initializer already asks it for a path.
    test::TempDir m_dir;
    ManualClock m_clock;
    PreferencesStore m_prefs{m_dir.filePath(QStringLiteral("prefs.json"))};
    TileNetwork m_network;
    TileImageCache m_cache;
    Endpoints m_endpoints;
    std::unique_ptr<LocationService> m_service;
    std::unique_ptr<LocationBloc> m_location;
    std::unique_ptr<QWidget> m_host;
    MapScreen* m_screen = nullptr;
    // By declaration order this would be destroyed before m_host; the reset in TearDown() makes
    // the window go first.
    PlateOverlayService m_handOff;
    QString m_pdfPath;
    PlateGeoref m_georef;
};

// All waypoints share one location, because only type, identifier, procedure and order matter to
// these tests.
Waypoint overlayWaypoint(WaypointType type, const char* id, std::optional<QString> procedure = std::nullopt)
{
    Waypoint waypoint;
    waypoint.type = type;
    waypoint.identifier = QString::fromLatin1(id);
    waypoint.procedureId = std::move(procedure);
    waypoint.location = LatLng{37.6, -122.3};
    return waypoint;
}

} // namespace

TEST_F(MapOverlayTest, APlateHandedOverBeforeLayoutIsCentredAtZoomTwelveOnceTheMapIsReady)
{
    make(false);
    auto* overlay = new MapPlateOverlay(*m_screen, m_handOff);
    m_handOff.setPendingOverlay(plate(QStringLiteral("p1")), m_georef);
    EXPECT_FALSE(m_handOff.pendingPlate()) << "the map took the hand-off";
    // The image is ready while the window is still hidden, so centring has to wait for the map and
    // must not be lost.
    ASSERT_TRUE(test::waitUntil([overlay] { return overlay->hasOverlayImage(); }));
    showHost();
    const MapCamera camera = *m_screen->mapView()->camera();
    EXPECT_DOUBLE_EQ(camera.zoom(), 12);
    EXPECT_NEAR(camera.center().latitude, m_georef.getCenter().latitude, 1e-6);
    EXPECT_NEAR(camera.center().longitude, m_georef.getCenter().longitude, 1e-6);
    ASSERT_TRUE(m_screen->inputs().features.plateOverlay);
    EXPECT_EQ(m_screen->inputs().features.plateOverlay->key(), QStringLiteral("plate_overlay_p1"));

    // Each mark of the laid image stands on its own position.
    QCoreApplication::processEvents();
    const QImage frame = m_screen->mapView()->grab().toImage();
    for (const QPointF& mark : kMapMarks) {
        const LatLonResult at = test::rotatedTruth(mark);
        const QPointF expected = camera.latLngToScreen(LatLng{at.lat, at.lon});
        // Searches 45 pixels to each side of the expected point. A mark that is somewhat off is
        // thus still found, and the 2 pixel tolerance below reports by how much.
        const std::optional<QPointF> drawn = test::redMarkCentre(frame, QRect(expected.toPoint() - QPoint(45, 45), QSize(90, 90)));
        ASSERT_TRUE(drawn) << mark.x();
        EXPECT_NEAR(drawn->x(), expected.x(), 2.0) << mark.x();
        EXPECT_NEAR(drawn->y(), expected.y(), 2.0) << mark.x();
    }
}

TEST_F(MapOverlayTest, OfTwoPlatesHandedOverQuicklyTheLastIsShownAndTheOpacityOutlivesRemoval)
{
    make(true);
    auto* overlay = new MapPlateOverlay(*m_screen, m_handOff);
    const QString other = m_dir.filePath(QStringLiteral("other.pdf"));
    test::writeMarkedPlatePdf(other, {{100, 100}}, QSizeF(612, 792));
    Plate first = plate(QStringLiteral("first"));
    // The first plate gets a different file, so the two loads are separate work.
    first.pdfPath = other;
    m_handOff.setPendingOverlay(first, m_georef);
    m_handOff.setPendingOverlay(plate(QStringLiteral("second")), m_georef);
    // Waits for loading to end as well as for an image; otherwise a late result of the first plate
    // could still replace the second after the check.
    ASSERT_TRUE(test::waitUntil([overlay] { return overlay->hasOverlayImage() && !overlay->isLoadingPlate(); }));
    EXPECT_EQ(overlay->overlayPlate()->id, QStringLiteral("second"));
    EXPECT_TRUE(overlay->plateButton()->isVisible());

    AdaptiveSheet* sheet = overlay->showPlateOverlayControls();
    ASSERT_TRUE(sheet);
    auto* label = sheet->findChild<QLabel*>(QStringLiteral("plate_overlay_opacity_label"));
    EXPECT_EQ(label->text(), QStringLiteral("70%"));
    // The slider counts in tenths: 4 is 40%, an opacity of 0.4.
    sheet->findChild<QSlider*>(QStringLiteral("plate_overlay_opacity"))->setValue(4);
    EXPECT_EQ(label->text(), QStringLiteral("40%"));
    EXPECT_DOUBLE_EQ(m_screen->inputs().features.plateOverlay->opacity(), 0.4);
    sheet->findChild<QPushButton*>(QStringLiteral("plate_overlay_remove"))->click();
    EXPECT_FALSE(overlay->hasOverlayImage());
    EXPECT_FALSE(m_screen->inputs().features.plateOverlay);
    EXPECT_FALSE(overlay->plateButton()->isVisible());

    // Goes straight to the overlay, past the hand-off service. The new plate must take over 0.4
    // and not return to the initial 70%.
    overlay->loadPlateOverlayDirect(plate(QStringLiteral("third")), m_georef);
    ASSERT_TRUE(test::waitUntil([overlay] { return overlay->hasOverlayImage(); }));
    EXPECT_DOUBLE_EQ(overlay->opacity(), 0.4);
    AdaptiveSheet* again = overlay->showPlateOverlayControls();
    EXPECT_EQ(again->findChild<QLabel*>(QStringLiteral("plate_overlay_opacity_label"))->text(), QStringLiteral("40%"));
    again->pop(false);

    Plate noPath = plate(QStringLiteral("nopath"));
    noPath.pdfPath.reset();
    overlay->loadPlateOverlayDirect(noPath, m_georef);
    EXPECT_FALSE(overlay->isLoadingPlate()) << "a plate without a file shows not even the loading indicator";
    // The refused plate leaves the one already shown in place.
    EXPECT_EQ(overlay->overlayPlate()->id, QStringLiteral("third"));
}

TEST_F(MapOverlayTest, TheRoutesApproachIsBriefedForTheKFormOfItsAirportAndAFailureIsNotAskedAgain)
{
    make(true);
    test::BriefingFakeAirports airports;
    test::BriefingFakeProcedures procedures;
    ProcedureWaypoint leg;
    leg.fixId = QStringLiteral("CEPIN");
    leg.waypointDesc = QStringLiteral("E  B");
    leg.location = LatLng{37.5, -122.0};
    procedures.legs = {leg};
    auto* approach = new MapApproachOverlay(
        *m_screen, [&] { return std::make_shared<ApproachBriefingService>(procedures, airports); }, {});

    // The arrival OAKES3 stands ahead of the approach, so simply taking the first procedure would
    // give the wrong answer.
    const std::vector<Waypoint> route = {overlayWaypoint(WaypointType::airport, "KOAK"),
                                         overlayWaypoint(WaypointType::fix, "OSI", QStringLiteral("OAKES3")),
                                         overlayWaypoint(WaypointType::fix, "CEPIN", QStringLiteral("I28R")),
                                         overlayWaypoint(WaypointType::airport, "SFO")};
    EXPECT_EQ(MapApproachOverlay::routeApproach(route), std::make_pair(QStringLiteral("SFO"), QStringLiteral("I28R")))
        << "an arrival whose letter names no approach type does not count";
    approach->updateApproachOverlay(route);
    ASSERT_TRUE(test::waitUntil([approach] { return approach->briefing().has_value(); }));
    // The route keeps SFO as written, while the request uses KSFO. The list has one entry, so a
    // single request was made.
    EXPECT_EQ(procedures.asked, QStringList{QStringLiteral("KSFO:I28R:missed")});
    auto layer = std::dynamic_pointer_cast<ApproachOverlayLayer>(m_screen->inputs().features.approach);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->markers().size(), 1u) << "the IAF gets a marker";

    // An approach without legs fails once and is not asked for again while the route keeps it.
    std::vector<Waypoint> failing = route;
    // Index 2 is the approach fix. With the legs emptied as well, the service finds nothing to
    // brief for R19.
    failing[2].procedureId = QStringLiteral("R19");
    procedures.legs.clear();
    approach->updateApproachOverlay(failing);
    ASSERT_TRUE(test::waitUntil([approach] { return !approach->briefing().has_value(); }));
    // Taken after the switch to R19, so the two repeated updates below must leave it unchanged.
    const int asked = approach->requestCount();
    approach->updateApproachOverlay(failing);
    approach->updateApproachOverlay(failing);
    // Gives a wrongly queued request the chance to start before the count is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(approach->requestCount(), asked);
    EXPECT_FALSE(m_screen->inputs().features.approach);

    // A new approach on the route is asked for; removing it clears the layer.
    procedures.legs = {leg};
    // The legs are back and the procedure is new, so the earlier failure must not block it:
    // exactly one more request.
    failing[2].procedureId = QStringLiteral("I28L");
    approach->updateApproachOverlay(failing);
    ASSERT_TRUE(test::waitUntil([approach] { return approach->briefing().has_value(); }));
    EXPECT_EQ(approach->requestCount(), asked + 1);
    approach->updateApproachOverlay({overlayWaypoint(WaypointType::airport, "SFO")});
    EXPECT_FALSE(approach->briefing());
    EXPECT_FALSE(m_screen->inputs().features.approach);

    // Without an airport waypoint nothing is asked for.
    approach->updateApproachOverlay({overlayWaypoint(WaypointType::fix, "CEPIN", QStringLiteral("I28R"))});
    // The fix does name an approach, but without an airport there is nothing to look it up under,
    // so the count stays.
    EXPECT_EQ(approach->requestCount(), asked + 1);
}

TEST(ApproachBriefingSheetTest, TheCtafStandsOutOnlyWhereThereIsNoTower)
{
    // Towered or not, against whether the CTAF tile is highlighted; the tower tile never is.
    for (const bool towered : {true, false}) {
        SCOPED_TRACE(towered);
        test::BriefingFakeAirports airports;
        AirportModel airport;
        airport.id = airports.knownId;
        airport.hasControlTower = towered;
        airports.airport = airport;
        for (const auto& [type, mhz] : {std::pair{FrequencyType::tower, 120.5}, std::pair{FrequencyType::ctaf, 122.95}}) {
            Frequency f;
            f.airportId = airports.knownId;
            f.type = type;
            f.frequency = mhz;
            airports.frequencies.append(FrequencyModel(f));
        }
        test::BriefingFakeProcedures procedures;
        const Procedure procedure = test::briefedIls28R(procedures, airports);
        // Built anew in each pass and declared after the fakes, so it is destroyed before them.
        ApproachBriefingSheet sheet(procedure, std::make_shared<ApproachBriefingService>(procedures, airports), nullptr);
        ASSERT_TRUE(test::waitUntil([&] { return !sheet.isLoading(); }));
        ASSERT_TRUE(sheet.briefing().has_value()) << sheet.errorMessage().value_or(QString()).toStdString();
        QWidget* ctaf = sheet.findChild<QWidget*>(QStringLiteral("approach_frequency_ctaf"));
        QWidget* tower = sheet.findChild<QWidget*>(QStringLiteral("approach_frequency_twr"));
        // findChild gives null when no tile has that name, so both are checked before use.
        ASSERT_TRUE(ctaf && tower);
        // An unset property also reads as false. The pass without a tower, where the CTAF must
        // give true, shows that the property is really set.
        EXPECT_EQ(ctaf->property("highlighted").toBool(), !towered);
        EXPECT_FALSE(tower->property("highlighted").toBool());
    }
}

} // namespace qm

namespace qm {

TEST(ApproachBriefingSheetTest, EachRunwayFigureStaysOnOneLineInANarrowSheet)
{
    test::BriefingFakeAirports airports;
    AirportModel airport;
    airport.id = airports.knownId;
    airport.hasControlTower = true;
    airports.airport = airport;
    airports.runways = {test::sfoRunway28R()};
    test::BriefingFakeProcedures procedures;
    const Procedure procedure = test::briefedIls28R(procedures, airports);
    // Each width gets a fresh sheet, so no layout carries over from the other.
    for (const int width : {400, 520}) {
        SCOPED_TRACE(width);
        ApproachBriefingSheet sheet(procedure, std::make_shared<ApproachBriefingService>(procedures, airports), nullptr);
        sheet.resize(width, 1500);
        // Names QWidget's own show(), which is then the one called even if a sheet class declares
        // another.
        sheet.QWidget::show();
        ASSERT_TRUE(test::waitUntil([&] { return !sheet.isLoading(); }));
        QWidget* details = sheet.findChild<QWidget*>(QStringLiteral("approach_briefing_runway_details"));
        ASSERT_TRUE(details);
        // Before the first layout the sizes mean nothing, so this waits until the card has a width
        // that fits the sheet.
        ASSERT_TRUE(test::waitUntil([&] { return details->width() > 0 && details->width() <= width; }));
        QStringList texts;
        // Every figure has the same object name, so all of them are visited.
        for (const QLabel* item : details->findChildren<QLabel*>(QStringLiteral("approach_briefing_runway_detail"))) {
            texts << item->text();
            // Whole and on one line, inside the card.
            EXPECT_EQ(item->height(), item->sizeHint().height()) << item->text().toStdString();
            EXPECT_GE(item->width(), item->sizeHint().width()) << item->text().toStdString();
            // geometry() is given in the parent's coordinates, so it can be compared with the
            // card's rect when the label is its direct child.
            EXPECT_TRUE(details->rect().contains(item->geometry())) << item->text().toStdString();
        }
        // Also fails if no label was found, in which case the loop above would have checked
        // nothing.
        EXPECT_TRUE(texts.contains(QStringLiteral("Heading: 297°"))) << texts.join(QLatin1Char('|')).toStdString();
    }
}

} // namespace qm
