#include "core/preferences/preferences_store.h"
#include "core/utils/clock.h"
#include "platform/location/location_service.h"
#include "presentation/location/location_bloc.h"
#include "presentation/plates/embedded_pdf_viewer.h"
#include "presentation/plates/georef_plate_viewer.h"
#include "presentation/plates/pdf_page_view.h"
#include "presentation/plates/plate_overlay_service.h"
#include "presentation/plates/plate_own_ship_marker.h"
#include "support/fake_position_source.h"
#include "support/plate_pdf_fixture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qm {
namespace {

const std::vector<QPointF> kViewerMarks = {{120, 150}, {470, 260}, {300, 560}};

class GeorefPlateViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_service = std::make_unique<LocationService>(m_clock, [](QObject* parent) {
            auto* source = new test::FakePositionSource(parent);
            source->answer = test::FakePositionSource::Answer::pending;
            return source;
        });
        m_location = std::make_unique<LocationBloc>(*m_service, m_clock);
        m_pdfPath = m_dir.filePath(QStringLiteral("KSFO_ILS28R.pdf"));
        test::writeMarkedPlatePdf(m_pdfPath, kViewerMarks, QSizeF(612, 792), 1, 14);
        std::vector<LatLonResult> positions;
        for (const QPointF& mark : kViewerMarks) {
            positions.push_back(test::rotatedTruth(mark));
        }
        m_georef = test::fitGeoref(kViewerMarks, positions, QSizeF(612, 792));
    }

    void TearDown() override
    {
        m_host.reset();
        m_location->close();
    }

    Plate plate(std::optional<QString> path) const
    {
        Plate p;
        p.id = QStringLiteral("00375IL28R");
        p.airportId = QStringLiteral("KSFO");
        p.name = QStringLiteral("ILS OR LOC RWY 28R");
        p.pdfPath = std::move(path);
        return p;
    }

    GeorefPlateViewer* open(std::optional<QString> path, std::optional<PlateGeoref> georef)
    {
        m_host = std::make_unique<QWidget>();
        m_host->resize(900, 700);
        auto* viewer = new GeorefPlateViewer(plate(std::move(path)), std::move(georef),
                                             PlateViewerServices{m_prefs, m_location.get(), &m_handOff}, m_host.get());
        viewer->setGeometry(m_host->rect());
        m_host->show();
        EXPECT_TRUE(test::waitUntil([viewer] { return !viewer->isLoading(); }));
        return viewer;
    }

    void fixAt(LatLonResult position, std::optional<double> heading = 280.0, double speed = 40)
    {
        LocationState state;
        state.status = LocationStatus::tracking;
        state.position = LatLng{position.lat, position.lon};
        state.speed = speed;
        state.heading = heading;
        m_location->emit(state);
    }

    test::TempDir m_dir;
    ManualClock m_clock;
    PreferencesStore m_prefs{m_dir.filePath(QStringLiteral("prefs.json"))};
    PlateOverlayService m_handOff;
    std::unique_ptr<LocationService> m_service;
    std::unique_ptr<LocationBloc> m_location;
    std::unique_ptr<QWidget> m_host;
    QString m_pdfPath;
    PlateGeoref m_georef;
};

} // namespace

TEST_F(GeorefPlateViewerTest, MissingPathOrFileShowsWhyAndMakesNoView)
{
    struct Case {
        std::optional<QString> path;
        const char* message;
    };
    for (const Case& c : {Case{std::nullopt, "PDF file path not available"},
                          Case{m_dir.filePath(QStringLiteral("gone.pdf")), "PDF file not found"}}) {
        GeorefPlateViewer* viewer = open(c.path, m_georef);
        EXPECT_EQ(viewer->errorMessage(), QString::fromLatin1(c.message));
        EXPECT_FALSE(viewer->pdfView());
        EXPECT_FALSE(viewer->coordinator());
        auto* text = viewer->findChild<QLabel*>(QStringLiteral("plate_viewer_error_text"));
        ASSERT_TRUE(text);
        EXPECT_TRUE(text->isVisible());
        EXPECT_EQ(text->text(), QString::fromLatin1(c.message));
        EXPECT_EQ(viewer->locationHolder(), m_location.get()) << "tracking is asked for with a georeference, file or not";
    }
}

TEST_F(GeorefPlateViewerTest, APlateWithoutGeoreferenceHasNoMapButtonPinSwitchOrBanner)
{
    fixAt(test::rotatedTruth(kViewerMarks[0]));
    GeorefPlateViewer* viewer = open(m_pdfPath, std::nullopt);
    ASSERT_TRUE(test::waitUntil([viewer] { return viewer->pdfView() && viewer->pdfView()->hasPageImage(); }));
    EXPECT_FALSE(viewer->findChild<QToolButton*>(QStringLiteral("plate_viewer_show_on_map")));
    EXPECT_FALSE(viewer->findChild<QLabel*>(QStringLiteral("plate_viewer_overlay_pin")));
    EXPECT_FALSE(viewer->findChild<QToolButton*>(QStringLiteral("plate_viewer_overlay_toggle"))->isVisible());
    EXPECT_FALSE(viewer->findChild<QWidget*>(QStringLiteral("plate_viewer_disclaimer")));
    EXPECT_FALSE(viewer->locationHolder());
    EXPECT_FALSE(viewer->coordinator());
    EXPECT_FALSE(viewer->markerCentre());
}

TEST_F(GeorefPlateViewerTest, AThreePagePlateCountsItsPagesAndTheStoredSwitchIsHonoured)
{
    const QString path = m_dir.filePath(QStringLiteral("three.pdf"));
    test::writeMarkedPlatePdf(path, kViewerMarks, QSizeF(612, 792), 3);
    m_prefs.setBool(GeorefPlateViewer::kOverlayPreference, false);
    GeorefPlateViewer* viewer = open(path, m_georef);
    ASSERT_TRUE(test::waitUntil([viewer] { return viewer->pageCount() == 3; }));
    auto* counter = viewer->findChild<QLabel*>(QStringLiteral("plate_viewer_page_counter"));
    EXPECT_TRUE(counter->isVisible());
    EXPECT_EQ(counter->text(), QStringLiteral("1 / 3"));
    EXPECT_FALSE(viewer->overlayEnabled());
    fixAt(test::rotatedTruth(kViewerMarks[1]));
    EXPECT_FALSE(viewer->markerCentre()) << "the overlay is off";
    auto* toggle = viewer->findChild<QToolButton*>(QStringLiteral("plate_viewer_overlay_toggle"));
    ASSERT_TRUE(toggle->isVisible()) << "a live fix shows the switch";
    toggle->click();
    EXPECT_TRUE(viewer->overlayEnabled());
    EXPECT_EQ(m_prefs.getBool(GeorefPlateViewer::kOverlayPreference), true);
    EXPECT_TRUE(viewer->markerCentre());
    ASSERT_TRUE(test::waitUntil([viewer] { return viewer->pdfView()->hasPageImage(); }));
}

TEST_F(GeorefPlateViewerTest, NightViewDimsTheWhitePageAndIsRemembered)
{
    GeorefPlateViewer* viewer = open(m_pdfPath, std::nullopt);
    ASSERT_TRUE(test::waitUntil([viewer] { return viewer->pdfView() && viewer->pdfView()->hasPageImage(); }));
    PdfPageView* view = viewer->pdfView();
    const auto pageCentre = [view] {
        QImage frame(view->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&frame);
        view->paintFrame(painter);
        painter.end();
        // A blank spot of the page, away from the marks.
        const QRectF page = view->pageRectOnScreen();
        return frame.pixelColor(QPoint(int(page.left() + page.width() * 0.8), int(page.top() + page.height() * 0.1)));
    };
    EXPECT_GT(pageCentre().lightness(), 240) << "the plate as printed: white";
    EXPECT_FALSE(viewer->nightView());

    auto* night = viewer->findChild<QToolButton*>(QStringLiteral("plate_viewer_night_view"));
    ASSERT_TRUE(night && night->isVisible());
    EXPECT_FALSE(night->toolTip().isEmpty());
    night->click();
    EXPECT_TRUE(viewer->nightView());
    EXPECT_TRUE(view->nightView());
    EXPECT_LT(pageCentre().lightness(), 16) << "the white page turns near-black";
    EXPECT_EQ(m_prefs.getBool(GeorefPlateViewer::kNightViewPreference), true);

    // The next plate opens in night view.
    GeorefPlateViewer* next = open(m_pdfPath, m_georef);
    ASSERT_TRUE(test::waitUntil([next] { return next->pdfView() != nullptr; }));
    EXPECT_TRUE(next->pdfView()->nightView());
    EXPECT_TRUE(next->findChild<QToolButton*>(QStringLiteral("plate_viewer_night_view"))->isChecked());
}

TEST_F(GeorefPlateViewerTest, TheOwnShipCentresOnTheRenderedMarkAtEveryZoomAndPan)
{
    GeorefPlateViewer* viewer = open(m_pdfPath, m_georef);
    PdfPageView* view = viewer->pdfView();
    ASSERT_TRUE(view);
    ASSERT_TRUE(test::waitUntil([view] { return view->hasPageImage(); }));
    ASSERT_TRUE(viewer->coordinator());
    EXPECT_EQ(viewer->coordinator()->pageSize(), QSizeF(612, 792));

    struct ViewState {
        double zoom;
        QPointF anchor;
        QPointF pan;
    };
    for (const ViewState& state : {ViewState{1.0, {0, 0}, {0, 0}}, ViewState{2.5, {300, 250}, {-40, 30}},
                                   ViewState{4.0, {620, 420}, {60, -80}}}) {
        view->resetView();
        view->zoomAbout(state.zoom, state.anchor);
        view->panBy(state.pan);
        ASSERT_TRUE(test::waitUntil([view] { return view->isSharp(); })) << state.zoom;
        const QImage frame = view->grab().toImage();
        int seen = 0;
        for (const QPointF& mark : kViewerMarks) {
            fixAt(test::rotatedTruth(mark));
            const std::optional<QPointF> marker = viewer->markerCentre();
            if (!marker) {
                EXPECT_TRUE(viewer->isOffScreenIndicatorShown()) << "a mark off the screen gets the edge arrow";
                continue;
            }
            const int reach = int(16 * state.zoom) + 8;
            if (!QRect(QPoint(reach, reach), view->size() - QSize(2 * reach, 2 * reach)).contains(marker->toPoint())) {
                continue; // a cross cut by the edge has its centre of ink elsewhere
            }
            const std::optional<QPointF> drawn =
                test::redMarkCentre(frame, QRect(marker->toPoint() - QPoint(reach, reach), QSize(2 * reach, 2 * reach)));
            ASSERT_TRUE(drawn) << "zoom " << state.zoom;
            EXPECT_NEAR(marker->x(), drawn->x(), 1.5) << "zoom " << state.zoom << " mark " << mark.x();
            EXPECT_NEAR(marker->y(), drawn->y(), 1.5) << "zoom " << state.zoom << " mark " << mark.x();
            ++seen;
        }
        EXPECT_GE(seen, 1) << state.zoom;
    }
}

TEST_F(GeorefPlateViewerTest, TheBannerNeverHidesTheOwnShipWhereverTheZoomPutsIt)
{
    GeorefPlateViewer* viewer = open(m_pdfPath, m_georef);
    PdfPageView* view = viewer->pdfView();
    ASSERT_TRUE(view);
    ASSERT_TRUE(test::waitUntil([view] { return view->hasPageImage(); }));
    auto* banner = viewer->findChild<QWidget*>(QStringLiteral("plate_viewer_disclaimer"));
    ASSERT_TRUE(banner);
    ASSERT_TRUE(banner->isVisible());
    auto* area = viewer->findChild<QWidget*>(QStringLiteral("plate_viewer_plate_area"));
    ASSERT_TRUE(area);
    const QRect bannerRect(banner->mapTo(viewer, QPoint(0, 0)), banner->size());
    EXPECT_FALSE(bannerRect.intersects(QRect(area->mapTo(viewer, QPoint(0, 0)), area->size())))
        << "the banner is a strip of its own, not laid over the plate";

    // Zoomed in, the own-ship is dragged to the plate area's top, middle and bottom rows (the last
    // where a banner floating over the plate's foot would sit).
    fixAt(test::rotatedTruth(kViewerMarks[2]));
    const QColor ownShipBlue = QColor::fromRgba(0xFF3B82F6);
    for (const double row : {0.1, 0.5, 0.8, 0.85, 0.88}) {
        view->resetView();
        const std::optional<QPointF> atRest = viewer->markerCentre();
        ASSERT_TRUE(atRest) << "the whole plate shows the own-ship";
        view->zoomAbout(4.0, *atRest);
        for (int step = 0; step < 3; ++step) {
            const std::optional<QPointF> marker = viewer->markerCentre();
            if (!marker) {
                break;
            }
            view->panBy(QPointF(area->width() / 2.0, area->height() * row) - *marker);
        }
        const std::optional<QPointF> marker = viewer->markerCentre();
        ASSERT_TRUE(marker) << row;
        EXPECT_NEAR(marker->y(), area->height() * row, 2.0) << row;
        auto* ownShip = viewer->findChild<QWidget*>(QStringLiteral("plate_viewer_ownship"));
        ASSERT_TRUE(ownShip);
        const QRect shipRect(ownShip->mapTo(viewer, QPoint(0, 0)), ownShip->size());
        EXPECT_FALSE(shipRect.intersects(bannerRect)) << row;
        const QImage frame = viewer->grab().toImage();
        int ownShipPixels = 0;
        for (int y = shipRect.top(); y <= shipRect.bottom(); ++y) {
            for (int x = shipRect.left(); x <= shipRect.right(); ++x) {
                const QColor seen = frame.pixelColor(x, y);
                ownShipPixels += std::abs(seen.red() - ownShipBlue.red()) + std::abs(seen.green() - ownShipBlue.green()) +
                                     std::abs(seen.blue() - ownShipBlue.blue()) < 60;
            }
        }
        EXPECT_GT(ownShipPixels, 20) << "the marker is drawn where it sits, row " << row;
    }
}

TEST_F(GeorefPlateViewerTest, TheOwnShipPointsAlongItsHeadingOnAPlatePrintedAtAnAngle)
{
    // The fixture's plate is turned 12 degrees against north: north on the page points 12 degrees
    // to the right of the page's top, and so does an aircraft heading north.
    GeorefPlateViewer* viewer = open(m_pdfPath, m_georef);
    PdfPageView* view = viewer->pdfView();
    ASSERT_TRUE(view);
    ASSERT_TRUE(test::waitUntil([view] { return view->hasPageImage(); }));
    struct Case {
        std::optional<double> heading;
        double speed;
        bool moving;
        double rotation;
    };
    for (const Case& c : {Case{0.0, 40, true, 12.0}, Case{90.0, 40, true, 102.0}, Case{280.0, 40, true, 292.0},
                          Case{355.0, 40, true, 7.0}, Case{280.0, 0.2, false, 0.0}, Case{std::nullopt, 40, false, 0.0}}) {
        for (const double zoom : {1.0, 3.0}) {
            view->resetView();
            fixAt(test::rotatedTruth(kViewerMarks[1]), c.heading, c.speed);
            view->zoomAbout(zoom, *viewer->markerCentre());
            const auto* ship = viewer->findChild<PlateOwnShipMarker*>(QStringLiteral("plate_viewer_ownship"));
            ASSERT_TRUE(ship && ship->isVisible());
            EXPECT_EQ(ship->isMoving(), c.moving) << c.heading.value_or(-1) << " at " << c.speed;
            if (c.moving) {
                EXPECT_NEAR(ship->rotation(), c.rotation, 0.5) << "heading " << *c.heading << " zoom " << zoom;
            }
        }
    }
}

TEST_F(GeorefPlateViewerTest, ShowOnMapHandsThePlateOver)
{
    GeorefPlateViewer* viewer = open(m_pdfPath, m_georef);
    ASSERT_TRUE(test::waitUntil([viewer] { return viewer->pdfView()->hasPageImage(); }));
    viewer->findChild<QToolButton*>(QStringLiteral("plate_viewer_show_on_map"))->click();
    ASSERT_TRUE(m_handOff.pendingPlate());
    EXPECT_EQ(m_handOff.pendingPlate()->id, QStringLiteral("00375IL28R"));
    EXPECT_EQ(m_handOff.pendingGeoref(), m_georef);
}

TEST(EmbeddedPdfViewerTest, AMissingFileSaysSoAndAPresentOneIsShown)
{
    test::TempDir dir;
    QWidget host;
    host.resize(400, 500);
    auto* missing = new EmbeddedPdfViewer(dir.filePath(QStringLiteral("fss_KSFO_KLAX.pdf")), &host);
    host.show();
    ASSERT_TRUE(test::waitUntil([missing] { return !missing->isLoading(); }));
    EXPECT_EQ(missing->errorMessage(), QStringLiteral("PDF file not found"));
    EXPECT_FALSE(missing->pdfView());

    const QString path = dir.filePath(QStringLiteral("fss_KSFO_KLAX_2.pdf"));
    test::writeMarkedPlatePdf(path, {{100, 100}});
    auto* present = new EmbeddedPdfViewer(path, &host);
    present->resize(400, 500);
    present->show();
    ASSERT_TRUE(test::waitUntil([present] { return present->pdfView() && present->pdfView()->hasPageImage(); }));
    EXPECT_FALSE(present->errorMessage());
}

} // namespace qm
