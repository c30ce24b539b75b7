/*
 * Checks how a latitude and longitude become a point on a plate page and then on the screen, and
 * what is reported when no such point exists. Most cases use simple coefficients, so the expected
 * points can be worked out by hand; one instead fits a rotated georeference from marks and maps
 * them back. The rest cover the one-time hand-off of a plate with its georeference, and where the
 * arrow for an off-screen position is placed.
 */
#include "presentation/plates/off_screen_indicator.h"
#include "presentation/plates/plate_overlay_coordinator.h"
#include "presentation/plates/plate_overlay_service.h"
#include "support/plate_pdf_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace qm {
namespace {

// With a and e at 1 and the rest 0, longitude becomes page x and latitude page y, both in points.
// Latitude 100, longitude 50 is then page point (50, 100).
PlateGeoref coordinatorGeoref(double a, double b, double c, double d, double e, double f, double w = 612, double h = 792)
{
    PlateGeoref georef;
    georef.plateId = QStringLiteral("p");
    georef.a = a;
    georef.b = b;
    georef.c = c;
    georef.d = d;
    georef.e = e;
    georef.f = f;
    georef.pdfWidthPts = w;
    georef.pdfHeightPts = h;
    return georef;
}

} // namespace

TEST(PlateOverlayCoordinatorTest, IdentityTransformOnAPageTheSizeOfTheView)
{
    PlateOverlayCoordinator coordinator(coordinatorGeoref(1, 0, 0, 0, 1, 0), QSizeF(612, 792));
    const std::optional<QPointF> page = coordinator.georef().latLonToPdf(100, 50);
    ASSERT_TRUE(page);
    EXPECT_EQ(*page, QPointF(50, 100));
    EXPECT_TRUE(coordinator.isPositionOnPlate(100, 50));
    EXPECT_TRUE(coordinator.isPositionOnPlate(792, 612)) << "the top-right corner is on the plate";
    EXPECT_FALSE(coordinator.isPositionOnPlate(792.001, 612));
    // Page y grows upwards and screen y downwards, so the page's top-left (0, 792) lands on the
    // screen origin.
    EXPECT_EQ(coordinator.pdfToScreen(0, 792), QPointF(0, 0));
    EXPECT_EQ(coordinator.pdfToScreen(612, 0), QPointF(612, 792));
    EXPECT_TRUE(coordinator.isPositionVisible(0, 612)) << "the screen point (vw, vh) is visible";
    EXPECT_FALSE(coordinator.isPositionVisible(0, 612.001));
    // Straight below the centre: π/2; straight left: π.
    EXPECT_NEAR(*coordinator.directionFromScreenCenter(0, 306), M_PI / 2, 1e-12);
    // Straight left may come out as π or -π, depending on the sign of a zero y difference, hence
    // the absolute value.
    EXPECT_NEAR(std::abs(*coordinator.directionFromScreenCenter(396, 0)), M_PI, 1e-12);
}

TEST(PlateOverlayCoordinatorTest, ADegenerateTransformHasNoScreenPointAndTheDocumentSizeReplacesOnlyTheMapping)
{
    // The determinant is 1 * 4 - 2 * 2 = 0, so the transform cannot be inverted.
    PlateOverlayCoordinator degenerate(coordinatorGeoref(1, 2, 0, 2, 4, 0), QSizeF(600, 800));
    EXPECT_FALSE(degenerate.georef().isValid());
    EXPECT_FALSE(degenerate.latLonToScreen(1, 1));
    EXPECT_FALSE(degenerate.isPositionVisible(1, 1));
    EXPECT_FALSE(degenerate.directionFromScreenCenter(1, 1));
    EXPECT_EQ(degenerate.georef().getCorners().size(), 4u);

    PlateOverlayCoordinator coordinator(coordinatorGeoref(1, 0, 0, 0, 1, 0, 600, 800));
    EXPECT_EQ(*coordinator.latLonToScreen(400, 300), QPointF(0, 0)) << "before the first layout the view size is zero";
    coordinator.setViewSize(QSizeF(612, 792));
    coordinator.setDocumentPageSize(QSizeF(612, 792));
    EXPECT_EQ(coordinator.pageSize(), QSizeF(612, 792));
    EXPECT_EQ(*coordinator.latLonToScreen(792, 0), QPointF(0, 0));
    // Longitude 610 lies beyond the georeference's width of 600 but within the document's 612,
    // which sets the two checks apart.
    EXPECT_TRUE(coordinator.latLonToScreen(792, 610));
    EXPECT_FALSE(coordinator.isPositionOnPlate(792, 610)) << "the on-plate test keeps the georeference's 600 x 800";
    QMatrix4x4 zoomed;
    zoomed.translate(-100, -50);
    zoomed.scale(2);
    coordinator.setViewerMatrix(zoomed);
    // The viewer matrix applies after the page is fitted to the view, scaling before translating:
    // (306, 396) doubles to (612, 792), then shifts to (512, 742).
    EXPECT_EQ(*coordinator.latLonToScreen(396, 306), QPointF(2 * 306 - 100, 2 * 396 - 50));
}

TEST(PlateOverlayCoordinatorTest, MarksOfARotatedFitInvertToTheirPagePoints)
{
    const std::vector<QPointF> marks = {{80, 90}, {520, 120}, {300, 400}, {110, 700}, {560, 690}};
    std::vector<LatLonResult> positions;
    for (const QPointF& mark : marks) {
        positions.push_back(test::rotatedTruth(mark));
    }
    const PlateGeoref georef = test::fitGeoref(marks, positions, QSizeF(612, 792));
    ASSERT_TRUE(georef.isValid());
    // Without a cross term the round trip below would pass even if rotation were mishandled.
    EXPECT_GT(std::abs(georef.b), 1e-6) << "the fit is turned, not axis-aligned";
    for (size_t i = 0; i < marks.size(); ++i) {
        const std::optional<QPointF> back = georef.latLonToPdf(positions[i].lat, positions[i].lon);
        ASSERT_TRUE(back);
        EXPECT_NEAR(back->x(), marks[i].x(), 1e-6);
        EXPECT_NEAR(back->y(), marks[i].y(), 1e-6);
    }
}

TEST(PlateOverlayServiceTest, ConsumePendingGivesThePairOnceAndANewHandOffReplacesAnOldOne)
{
    PlateOverlayService service;
    QSignalSpy changed(&service, &PlateOverlayService::changed);
    Plate first;
    first.id = QStringLiteral("one");
    Plate second;
    second.id = QStringLiteral("two");
    const PlateGeoref georef = coordinatorGeoref(1, 0, 0, 0, 1, 0);
    service.setPendingOverlay(first, georef);
    // Both hand-offs carry the same georeference, so only the plate's id shows which one was kept.
    service.setPendingOverlay(second, georef);
    EXPECT_EQ(changed.count(), 2);
    const auto [plate, held] = service.consumePending();
    ASSERT_TRUE(plate);
    EXPECT_EQ(plate->id, QStringLiteral("two"));
    EXPECT_EQ(held, georef);
    const auto [none, noGeoref] = service.consumePending();
    EXPECT_FALSE(none);
    EXPECT_FALSE(noGeoref);
    EXPECT_EQ(changed.count(), 2) << "taking tells no one";
}

TEST(OffScreenIndicatorTest, TheArrowSitsOnTheSideItPointsToInsideTheMargins)
{
    const QSizeF view(800, 600);
    struct Case {
        double angle;
        QPointF expected;
    };
    // Angles follow screen axes, so π/2 points down. The expected points are corners, not centres:
    // pointing right gives y 288, 12 above the view's middle at 300.
    for (const Case& c : {Case{0, QPointF(748, 288)}, Case{M_PI / 2, QPointF(388, 558)}, Case{M_PI, QPointF(28, 288)},
                          Case{-M_PI / 2, QPointF(388, 18)}}) {
        const std::optional<QPointF> corner = OffScreenIndicator::placement(c.angle, view);
        ASSERT_TRUE(corner);
        EXPECT_NEAR(corner->x(), c.expected.x(), 1e-9) << c.angle;
        EXPECT_NEAR(corner->y(), c.expected.y(), 1e-9) << c.angle;
        EXPECT_GE(corner->x(), 16);
        EXPECT_LE(corner->x(), view.width() - 40);
    }
    // An angle that is not a number gives no placement, rather than a corner with unusable
    // coordinates.
    EXPECT_FALSE(OffScreenIndicator::placement(std::nan(""), view));
}

} // namespace qm
