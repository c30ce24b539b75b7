/*
 * Checks the chart geometry and label placement on small made-up shapes whose results can be
 * worked out by hand. The land tests join coastline pieces into rings and cut a ring up again, the
 * label test crowds airports around a tile edge, and the border test sorts the edges of two states
 * into borders and shores. The two helpers at the top build their input, with latitude before
 * longitude throughout.
 */
#include "chart_layer.h"
#include "geography.h"

#include "gui_application.h"


#include <gtest/gtest.h>

using namespace qm::datapack;

namespace {

Geography::Line line(std::initializer_list<GeoPoint> points)
{
    Geography::Line l;
    for (const GeoPoint& p : points) {
        l.extend(p);
    }
    return l;
}

// Airports differ only in id, position and tower, so the label test's outcome rests on where they
// lie and which one is towered.
PackAirport airport(const QString& id, double lat, double lon, bool tower)
{
    PackAirport a;
    a.id = id;
    a.name = id;
    a.position = {lat, lon};
    a.tower = tower;
    a.elevationFeet = 10;
    PackRunway r;
    r.hard = true;
    r.lengthFeet = 5000;
    r.baseTrueHeading = 120;
    r.reciprocal = RunwayEnd{};
    a.runways.push_back(r);
    return a;
}

} // namespace

TEST(LandTest, JoinsCoastlinePiecesWhateverTheirDirectionAndClosesAtTheAntimeridian)
{
    // A square island drawn as two pieces running in opposite directions.
    const auto island = std::vector{line({{0, 0}, {0, 1}, {1, 1}}), line({{0, 0}, {1, 0}, {1, 1}})};
    int open = -1;
    std::vector<Geography::Line> rings = Geography::landRings(island, &open);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0].points.size(), 4u);
    EXPECT_EQ(open, 0);

    // Land cut by the antimeridian closes along it; a coast ending nowhere is left out, not guessed.
    const auto cut = std::vector{line({{60, 180}, {62, 170}, {64, 180}}), line({{10, 10}, {11, 11}, {12, 10}})};
    rings = Geography::landRings(cut, &open);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0].east, 180);
    EXPECT_EQ(open, 1);
}

TEST(LandTest, CutsARingIntoPiecesThatCoverTheSameArea)
{
    std::vector<GeoPoint> circle;
    for (int i = 0; i < 1000; ++i) {
        const double a = i * 2 * 3.14159265358979 / 1000;
        circle.push_back({10 * std::sin(a), 10 * std::cos(a)});
    }
    Geography::Line ring;
    for (const GeoPoint& p : circle) {
        ring.extend(p);
    }
    // The shoelace sum in square degrees; the absolute value makes the ring's direction
    // irrelevant.
    const auto area = [](const Geography::Line& l) {
        double sum = 0;
        for (std::size_t i = 0, j = l.points.size() - 1; i < l.points.size(); j = i++) {
            sum += (l.points[j].longitude - l.points[i].longitude) * (l.points[j].latitude + l.points[i].latitude);
        }
        return std::abs(sum / 2);
    };
    const std::vector<Geography::Line> pieces = Geography::cutPieces({ring}, 64, 0.25);
    EXPECT_GT(pieces.size(), 4u);
    double total = 0;
    for (const Geography::Line& p : pieces) {
        // A piece may go over the 64 passed in by up to eight points.
        EXPECT_LE(p.points.size(), 64u + 8u);
        total += area(p);
    }
    // A gap between pieces would make the total too small and an overlap too large, so equal areas
    // speak against both.
    EXPECT_NEAR(total, area(ring), area(ring) * 1e-9);
}

TEST(LabelTest, ALabelOverATileEdgeIsOneLabelInBothTilesAndNoLabelsOverlap)
{
    qm::datapack::test::ensureGuiApplication();
    AviationDataset data;
    // A towered field right at a tile edge at zoom 9, and a crowd of fields around it.
    const double edgeLon = longitudeOf(82 * 256.0, 9);
    // At zoom 9 the world is 512 * 256 pixels wide, about 364 to a degree, so 0.002 degrees puts
    // the field less than a pixel west of the edge.
    data.airports.push_back(airport(QStringLiteral("KEDG"), 37.5, edgeLon - 0.002, true));
    for (int i = 0; i < 40; ++i) {
        // Eight rows by five columns, the columns about 7 pixels apart, on both sides of the tile
        // edge.
        data.airports.push_back(airport(QStringLiteral("X%1").arg(i), 37.5 + (i % 8) * 0.01, edgeLon - 0.05 + (i / 8) * 0.02, false));
    }
    const QRectF area(80 * 256.0, 0, 4 * 256.0, 512 * 256.0);
    const ChartLayer layer(ChartKind::vfr, data, 9, area);

    const ChartLabel* edge = nullptr;
    for (const ChartLabel& l : layer.labels()) {
        if (l.text.startsWith(QLatin1String("KEDG"))) {
            edge = &l;
        }
    }
    ASSERT_NE(edge, nullptr);
    // Makes sure that the label does cross the edge; otherwise the check of both tiles would prove
    // nothing.
    ASSERT_LT(edge->rect.left(), 82 * 256.0);
    ASSERT_GT(edge->rect.right(), 82 * 256.0);
    // The top of the tile row that holds the label's centre.
    const double y = std::floor(edge->rect.center().y() / 256) * 256;
    for (const QRectF tile : {QRectF(81 * 256.0, y, 256, 256), QRectF(82 * 256.0, y, 256, 256)}) {
        const auto in = layer.labelsIn(tile);
        // Compares addresses, so both tiles must refer to the very same label and not to equal
        // copies.
        EXPECT_EQ(std::count(in.begin(), in.end(), edge), 1);
    }
    const auto& labels = layer.labels();
    EXPECT_LT(labels.size(), data.airports.size()); // the crowd does not all fit
    for (std::size_t i = 0; i < labels.size(); ++i) {
        for (std::size_t j = i + 1; j < labels.size(); ++j) {
            EXPECT_FALSE(labels[i].rect.intersects(labels[j].rect)) << labels[i].text.toStdString() << " / " << labels[j].text.toStdString();
        }
    }
}

TEST(BorderTest, KeepsSharedEdgesAndEdgesWithLandOnBothSidesAndDropsShores)
{
    // Land from 1 W to 2 E; sea east of 2 E. State A spans 0 to 1 E, state B 1 to 2 E.
    const auto land = Geography::cutPieces({line({{0, -1}, {0, 2}, {1, 2}, {1, -1}})});
    const auto a = line({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}});
    const auto b = line({{0, 1}, {0, 2}, {1, 2}, {1, 1}, {0, 1}});
    const std::vector<Geography::Line> borders = Geography::borders({a, b}, land);

    // Counts the lines that hold the edge in either direction, so a shared border drawn once for
    // each state would give 2. Coordinates are compared exactly, which requires borders() to pass
    // the corners on unchanged.
    const auto hasEdge = [&](GeoPoint p, GeoPoint q) {
        return std::count_if(borders.begin(), borders.end(), [&](const Geography::Line& l) {
            for (std::size_t i = 1; i < l.points.size(); ++i) {
                const GeoPoint& x = l.points[i - 1];
                const GeoPoint& y = l.points[i];
                const auto same = [](GeoPoint u, GeoPoint v) { return u.latitude == v.latitude && u.longitude == v.longitude; };
                if ((same(x, p) && same(y, q)) || (same(x, q) && same(y, p))) {
                    return true;
                }
            }
            return false;
        });
    };
    EXPECT_EQ(hasEdge({0, 1}, {1, 1}), 1);  // shared by both, drawn once
    EXPECT_EQ(hasEdge({0, 0}, {1, 0}), 1);  // land on both sides: a national border
    EXPECT_EQ(hasEdge({0, 2}, {1, 2}), 0);  // the shore
    EXPECT_EQ(hasEdge({0, 0}, {0, 1}), 0);  // the south side of A lies on the land's edge at 0 N
    EXPECT_TRUE(Geography::onLand(land, {0.5, 1.5}));
    EXPECT_FALSE(Geography::onLand(land, {0.5, 2.5}));
}
