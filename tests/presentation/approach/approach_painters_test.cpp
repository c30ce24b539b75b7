/*
 * Checks the two approach drawings, the altitude profile and the plan view, from their number and
 * text helpers up to what they put on a canvas. Legs made by painterLeg() go through each
 * painter's buildPoints(), and the resulting points are either examined directly or given to a
 * painter. Painters are then run on off-screen images or asked for the boxes of their texts. The
 * layout tests repeat this over several canvas sizes, because which texts fit depends on the room.
 */
#include "domain/navigation/navigation_calculations.h"
#include "presentation/approach/approach_colors.h"
#include "presentation/approach/approach_profile_painter.h"
#include "presentation/approach/approach_vector_plate_painter.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace qm {
namespace {

BriefingLeg painterLeg(const char* fix, std::optional<LatLng> at, std::optional<int> altitude, WaypointRole role = WaypointRole::normal,
                       AltitudeDescriptor descriptor = AltitudeDescriptor::at)
{
    BriefingLeg leg;
    leg.fixId = QString::fromLatin1(fix);
    leg.position = at;
    leg.altitude1 = altitude;
    // Without an altitude the descriptor is none, whatever the caller passed, so a leg never
    // limits an altitude it lacks.
    leg.altitudeDesc = altitude ? descriptor : AltitudeDescriptor::none;
    leg.role = role;
    return leg;
}

// Paints on a fully transparent image and looks for one pixel with any alpha. A plain background
// fill therefore counts as painting too; only a painter that returns before its first stroke gives
// false.
bool approachPaintsAnything(const std::function<void(QPainter&, QSizeF)>& paint, QSize size)
{
    // An image with a zero side would be null and could not be painted on, so each side is at
    // least 1. The painter is still told the real size.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&image);
        paint(painter, QSizeF(size));
    }
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

TEST(ApproachProfilePainterTest, NiceStepsAndAltitudeTexts)
{
    // 2400 over 4 is 600 and becomes 500, while 2 over 5 is 0.4 and becomes 0.5, so the step can
    // round either way. An empty range gives 1, which keeps a loop over the steps from standing
    // still.
    EXPECT_EQ(ApproachProfilePainter::niceStep(4, 2400), 500);
    EXPECT_EQ(ApproachProfilePainter::niceStep(5, 2), 0.5);
    EXPECT_EQ(ApproachProfilePainter::niceStep(4, 0), 1);
    EXPECT_EQ(ApproachProfilePainter::formatAlt(2500), QStringLiteral("2,500"));
    EXPECT_EQ(ApproachProfilePainter::formatAlt(950), QStringLiteral("950"));
    // From here the text is a flight level in hundreds of feet: 23500 / 100 = 235.
    EXPECT_EQ(ApproachProfilePainter::formatAlt(18000), QStringLiteral("FL180"));
    EXPECT_EQ(ApproachProfilePainter::formatAlt(23500), QStringLiteral("FL235"));
    ProfilePoint point;
    point.altitude1 = 3000;
    point.altitudeDesc = AltitudeDescriptor::atOrAbove;
    EXPECT_EQ(ApproachProfilePainter::compactAltLabel(point), QStringLiteral("+3,000"));
    point.altitudeDesc = AltitudeDescriptor::between;
    point.altitude2 = 2000;
    // The lower limit is printed first, although altitude1 holds the upper one here.
    EXPECT_EQ(ApproachProfilePainter::compactAltLabel(point), QStringLiteral("2,000-3,000"));
}

TEST(ApproachProfilePainterTest, TheProfileStartsAtTheFirstFixWithAnAltitudeAndCountsEveryLocatedLeg)
{
    ApproachBriefing briefing;
    const LatLng a{37.0, -122.0}, b{37.1, -122.0}, c{37.2, -122.1}, d{37.3, -122.1};
    // A comes before the first altitude and is dropped. NOPOS has an altitude but no position, so
    // it gives neither a point nor a distance. C has a position only: it gives no point, but the
    // path still bends through it, so D lies at B to C plus C to D and not at the straight line
    // from B to D.
    briefing.approachLegs = {painterLeg("A", a, std::nullopt), painterLeg("B", b, 3000), painterLeg("NOPOS", std::nullopt, 2800),
                             painterLeg("C", c, std::nullopt), painterLeg("D", d, 2000)};
    const std::vector<ProfilePoint> points = ApproachProfilePainter::buildPoints(briefing);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].fixId, QStringLiteral("B"));
    EXPECT_EQ(points[0].distanceNm, 0);
    EXPECT_NEAR(points[1].distanceNm,
                NavigationCalculations::calculateDistanceNm(b, c) + NavigationCalculations::calculateDistanceNm(c, d), 1e-9);
    EXPECT_EQ(points[1].altitudeFt, 2000);

    // A window is drawn at its middle: (3000 + 2501) / 2 = 2750.5, taken as 2750.
    BriefingLeg between = painterLeg("BTW", a, 3000, WaypointRole::faf, AltitudeDescriptor::between);
    between.altitude2 = 2501;
    briefing.approachLegs = {between};
    EXPECT_EQ(ApproachProfilePainter::buildPoints(briefing).front().altitudeFt, 2750);
}

TEST(ApproachProfilePainterTest, FixesAfterTheRunwayAreMissedInBothViews)
{
    const LatLng base{37.0, -122.0};
    std::vector<BriefingLeg> legs;
    int i = 0;
    for (const char* fix : {"FAFIX", "RW16R", "CLIMB", "HOLDS"}) {
        // The fixes lie 0.05 degrees of latitude apart, about 3 NM, with steadily rising
        // altitudes. No role or missed flag is set, so only the runway's name can mark where the
        // missed approach starts.
        legs.push_back(painterLeg(fix, LatLng{base.latitude + 0.05 * i, base.longitude}, 2000 + 100 * i));
        ++i;
    }
    ApproachBriefing briefing;
    briefing.approachLegs = legs;
    const std::vector<ProfilePoint> profile = ApproachProfilePainter::buildPoints(briefing);
    const std::vector<VectorPoint> plan = ApproachVectorPlatePainter::buildPoints(legs, {});
    for (size_t k = 0; k < 4; ++k) {
        // Index 1 is the runway and still belongs to the approach; 2 and 3 come after it.
        EXPECT_EQ(profile[k].isMissed, k >= 2) << k;
        EXPECT_EQ(plan[k].isMissed, k >= 2) << k;
    }
    EXPECT_TRUE(plan[0].distanceToNextNm);
    EXPECT_FALSE(plan[1].distanceToNextNm) << "the runway and the first missed point are not joined";
    EXPECT_TRUE(plan[2].distanceToNextNm);
    // The last point has no next one.
    EXPECT_FALSE(plan[3].distanceToNextNm);
}

TEST(ApproachVectorPlatePainterTest, DistancesBearingsAndGradient)
{
    // Whether to show a decimal is decided before rounding: 9.96 is below 10 and keeps it, giving
    // "10.0", while 10.4 gives "10".
    EXPECT_EQ(ApproachVectorPlatePainter::distanceText(9.96), QStringLiteral("10.0"));
    EXPECT_EQ(ApproachVectorPlatePainter::distanceText(10.4), QStringLiteral("10"));
    EXPECT_EQ(ApproachVectorPlatePainter::distanceText(7.25), QStringLiteral("7.3"));
    EXPECT_EQ(ApproachVectorPlatePainter::distanceText(12.6), QStringLiteral("13"));
    EXPECT_NEAR(ApproachVectorPlatePainter::initialBearing({37, -122}, {38, -122}), 0, 1e-9);
    // Due west must come out as 270, not -90: bearings are kept from 0 up to 360.
    EXPECT_NEAR(ApproachVectorPlatePainter::initialBearing({0, 10}, {0, 9}), 270, 1e-9);
    // The second argument counts points. Two points have one segment, which takes the middle, 0.5,
    // instead of dividing by zero. Five points have segments 0 to 3, so segment 2 lies at 2/3.
    EXPECT_EQ(ApproachColors::segmentT(0, 2), 0.5);
    EXPECT_EQ(ApproachColors::segmentT(2, 5), 2.0 / 3.0);
    EXPECT_EQ(ApproachColors::gradientAt(0).rgba(), 0xFF4ADE80u);
    EXPECT_EQ(ApproachColors::gradientAt(1).rgba(), 0xFFFBBF24u);
    // Values past 1 keep the end colour.
    EXPECT_EQ(ApproachColors::gradientAt(1.5).rgba(), 0xFFFBBF24u);
}

TEST(ApproachPaintersTest, TinyCanvasesDrawNothing)
{
    const std::vector<BriefingLeg> legs = {painterLeg("IAFIX", LatLng{37, -122}, 3000, WaypointRole::iaf),
                                           painterLeg("FAFIX", LatLng{37.1, -122.1}, 2000, WaypointRole::faf)};
    ApproachBriefing briefing;
    briefing.approachLegs = legs;
    briefing.airportElevationFt = 13;
    struct Case {
        QSize size;
        bool profile;
        bool plan;
    };
    // A side of 56 by 300 or 300 by 64 is too small for both. With 72 on the short side the
    // profile draws and the plan does not, so the two limits differ; 300 by 200 has room for both.
    for (const Case& c : {Case{{56, 300}, false, false}, Case{{300, 64}, false, false}, Case{{72, 300}, true, false},
                          Case{{300, 72}, true, false}, Case{{300, 200}, true, true}}) {
        ApproachProfilePainter profile(ApproachProfilePainter::buildPoints(briefing), briefing.airportElevationFt);
        ApproachVectorPlatePainter plan(ApproachVectorPlatePainter::buildPoints(legs, {}), std::nullopt);
        EXPECT_EQ(approachPaintsAnything([&profile](QPainter& p, QSizeF s) { profile.paint(p, s); }, c.size), c.profile)
            << c.size.width() << "x" << c.size.height();
        EXPECT_EQ(approachPaintsAnything([&plan](QPainter& p, QSizeF s) { plan.paint(p, s); }, c.size), c.plan)
            << c.size.width() << "x" << c.size.height();
    }
}

} // namespace qm

namespace qm {
namespace {

// An ILS as flown into a coastal field: five fixes close together on the final, then a missed
// approach to a VOR with a hold at it (the same fix twice).
std::vector<BriefingLeg> denseApproach()
{
    std::vector<BriefingLeg> legs = {
        painterLeg("CEPIN", LatLng{37.50, -121.90}, 4000, WaypointRole::iaf), painterLeg("AXMUL", LatLng{37.55, -122.03}, 3000, WaypointRole::ifFix),
        painterLeg("DUMBA", LatLng{37.58, -122.12}, 1800, WaypointRole::faf), painterLeg("FITKI", LatLng{37.60, -122.20}, 1000, WaypointRole::stepDown),
        painterLeg("RW28R", LatLng{37.615, -122.36}, 60, WaypointRole::map),  painterLeg("OAK", LatLng{37.72, -122.22}, 3000),
        painterLeg("OAK", LatLng{37.72, -122.22}, std::nullopt)};
    for (BriefingLeg& leg : legs) {
        leg.outboundCourse = 281;
    }
    // The last two legs are both OAK and get their own courses. This has to follow the loop, which
    // would overwrite them with 281.
    legs[5].outboundCourse = 30;
    legs[6].pathTerm = QStringLiteral("HM");
    legs[6].outboundCourse = 117;
    return legs;
}

} // namespace

TEST(ApproachVectorPlatePainterTest, NoTextCoversAnotherAndEachFixIsNamedOnce)
{
    for (const QSize size : {QSize(488, 240), QSize(400, 800), QSize(1280, 800), QSize(300, 200)}) {
        ApproachVectorPlatePainter plan(ApproachVectorPlatePainter::buildPoints(denseApproach(), {}), std::nullopt);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            // The points are built without knowing the canvas, so their screen positions and the
            // labels are read only after paint() has been given a size.
            plan.paint(painter, QSizeF(size));
        }
        const auto& labels = plan.labels();
        const QRectF canvas(QPointF(0, 0), QSizeF(size));
        QStringList named;
        int figures = 0;
        for (size_t i = 0; i < labels.size(); ++i) {
            EXPECT_TRUE(canvas.contains(labels[i].box)) << labels[i].text.toStdString() << " at " << size.width() << "x" << size.height();
            for (size_t j = i + 1; j < labels.size(); ++j) {
                EXPECT_FALSE(labels[i].box.intersects(labels[j].box))
                    << labels[i].text.toStdString() << " over " << labels[j].text.toStdString() << " at " << size.width() << "x" << size.height();
            }
            // A label may stand beside a fix but never over one, its own included.
            for (const VectorPoint& p : plan.points()) {
                EXPECT_FALSE(labels[i].box.contains(QPointF(p.screenX, p.screenY))) << labels[i].text.toStdString() << " covers a fix";
            }
            if (labels[i].isFix) {
                // A fix label can carry more text after a space; only the name is compared.
                named << labels[i].text.section(QLatin1Char(' '), 0, 0);
            } else {
                ++figures;
            }
        }
        // Sorted because the order in which labels are placed does not matter. Seven legs give six
        // names, since OAK occurs twice.
        named.sort();
        EXPECT_EQ(named, (QStringList{"AXMUL", "CEPIN", "DUMBA", "FITKI", "OAK", "RW28R"})) << size.width() << "x" << size.height();
        EXPECT_GT(figures, 0) << "room is left for leg figures at " << size.width() << "x" << size.height();
    }
}

TEST(ApproachProfilePainterTest, NoTextCoversAnotherAndTheKeyFixesAreNamed)
{
    // The KSFO ILS 28R as the gallery draws it: the IF's "3,000-4,000" window sat under the next
    // name and the runway's figure on the distance scale.
    ApproachBriefing briefing;
    briefing.airportElevationFt = 13;
    briefing.approachLegs = {painterLeg("CEPIN", LatLng{37.50, -121.90}, 4000, WaypointRole::iaf, AltitudeDescriptor::atOrAbove),
                             painterLeg("AXMUL", LatLng{37.55, -122.03}, 4000, WaypointRole::ifFix, AltitudeDescriptor::between),
                             painterLeg("DUMBA", LatLng{37.58, -122.12}, 1800, WaypointRole::faf),
                             painterLeg("FITKI", LatLng{37.60, -122.20}, 1000, WaypointRole::stepDown, AltitudeDescriptor::atOrAbove),
                             painterLeg("RW28R", LatLng{37.615, -122.36}, 60, WaypointRole::map)};
    // With 4000 as the first altitude this makes the window that must read "3,000-4,000" below.
    briefing.approachLegs[1].altitude2 = 3000;
    briefing.missedLegs = {painterLeg("OAK", LatLng{37.72, -122.22}, 3000, WaypointRole::normal, AltitudeDescriptor::atOrAbove)};
    briefing.missedLegs[0].isMissed = true;
    for (const QSize size : {QSize(488, 200), QSize(368, 200), QSize(1248, 200), QSize(300, 160)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        const ApproachProfilePainter profile(ApproachProfilePainter::buildPoints(briefing), briefing.airportElevationFt);
        // Unlike the plan, the profile computes its text boxes from a size alone, so nothing needs
        // to be painted here.
        const auto labels = profile.labels(QSizeF(size));
        const auto grid = profile.gridTextBoxes(QSizeF(size));
        const QRectF canvas(QPointF(0, 0), QSizeF(size));
        QStringList named;
        QStringList figures;
        for (size_t i = 0; i < labels.size(); ++i) {
            const std::string text = labels[i].text.toStdString();
            EXPECT_TRUE(canvas.contains(labels[i].box)) << text;
            for (size_t j = i + 1; j < labels.size(); ++j) {
                EXPECT_FALSE(labels[i].box.intersects(labels[j].box)) << text << " over " << labels[j].text.toStdString();
            }
            // The grid's own figures are fixed obstacles for the labels, and further down they are
            // checked against each other.
            for (const QRectF& figure : grid) {
                EXPECT_FALSE(labels[i].box.intersects(figure)) << text << " over the grid";
            }
            (labels[i].isFix ? named : figures) << labels[i].text;
        }
        for (size_t i = 0; i < grid.size(); ++i) {
            for (size_t j = i + 1; j < grid.size(); ++j) {
                EXPECT_FALSE(grid[i].intersects(grid[j])) << "grid figures overlap";
            }
        }
        // At 300 wide names may be left out for lack of room, so there only the overlap rules
        // apply.
        if (size.width() >= 368) {
            for (const char* fix : {"CEPIN", "AXMUL", "DUMBA", "FITKI", "RW28R"}) {
                // Compared by prefix, since the label may go on after the name.
                EXPECT_TRUE(std::any_of(named.begin(), named.end(), [fix](const QString& n) { return n.startsWith(QLatin1String(fix)); }))
                    << fix << " in " << named.join(QLatin1Char('|')).toStdString();
            }
            EXPECT_TRUE(figures.contains(QStringLiteral("3,000-4,000"))) << figures.join(QLatin1Char('|')).toStdString();
        }
    }
}

} // namespace qm
