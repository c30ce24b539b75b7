/*
 * Checks how an obstacle turns into what the pilot sees: the colour, size and light of the marker,
 * whether declutter hides it, and the lines of the detail sheet. Colour, declutter and clearance
 * text all rest on the aircraft's altitude minus the obstacle's top, and all three fall back to a
 * neutral result when that altitude is not trusted. The tests call the functions directly with
 * made-up obstacles and fixes, choosing values on both sides of each limit.
 */
#include "presentation/obstacle/obstacle_marker.h"

#include "presentation/location/location_state.h"
#include "presentation/map/map_layer_stack.h"
#include "presentation/obstacle/obstacle_detail_sheet.h"
#include "presentation/obstacle/obstacle_marker_icon.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPainter>

namespace qm {
namespace {

// The height above ground decides the icon size, the height above sea level the colour and the
// decluttering. Tests can vary one without touching the other.
Obstacle markerTestObstacle(int agl, int amsl, const QString& lighting = QStringLiteral("R"))
{
    Obstacle obstacle;
    obstacle.id = QStringLiteral("OB1");
    obstacle.location = {40.0, -105.0};
    obstacle.aglHeight = agl;
    obstacle.amslHeight = amsl;
    obstacle.obstacleType = QStringLiteral("TOWER");
    obstacle.lighting = lighting;
    return obstacle;
}

LocationState markerTestFix(std::optional<double> verticalAccuracyM)
{
    LocationState location;
    // The fix holds metres, so 3000 ft goes in as about 914.4.
    location.altitude = 3000 / 3.28084;
    location.verticalAccuracy = verticalAccuracyM;
    return location;
}

TEST(ObstacleMarker, ColourFollowsTheClearanceOverTheTop)
{
    struct Case {
        int amsl;
        bool trusted;
        std::optional<double> altitude;
        QRgb color;
    };
    // Amber ends just short of 1000 ft: 3000 - 2001 = 999 is still amber, 3000 - 2000 = 1000 is
    // grey. A negative clearance stays red. The last two rows repeat the 50 ft case to show that
    // grey wins without a usable altitude.
    const Case cases[] = {
        {2950, true, 3000.0, 0xFFF87171}, // 50 ft margin: red
        {2001, true, 3000.0, 0xFFFBBF24}, // 999: amber
        {2000, true, 3000.0, 0xFFE2E8F0}, // 1000: grey
        {3100, true, 3000.0, 0xFFF87171}, // top above the aircraft: red
        {2950, false, 3000.0, 0xFFE2E8F0}, // not trusted: grey
        {2950, true, std::nullopt, 0xFFE2E8F0}, // no altitude: grey
    };
    for (const Case& c : cases) {
        EXPECT_EQ(obstacleMarkerVisual(markerTestObstacle(300, c.amsl), c.trusted, c.altitude).color, c.color) << c.amsl << " " << c.trusted;
    }
}

TEST(ObstacleMarker, OnlyAVerticalAccuracyWithinThirtyMetresIsTrusted)
{
    // The limit of 30 m is included. An accuracy of 0 counts as missing, not as perfect.
    for (const auto& [accuracy, trusted] : std::vector<std::pair<std::optional<double>, bool>>{
             {30.0, true}, {31.0, false}, {std::nullopt, false}, {0.0, false}}) {
        const LocationState fix = markerTestFix(accuracy);
        EXPECT_EQ(MapLayerStack::altitudeUsable(fix), trusted);
        // Back to feet, about 3000. A rounding error from the two conversions does no harm,
        // because the clearances used below, 50 and 2500 ft, are far from any limit.
        const std::optional<double> own = *fix.altitude * 3.28084;
        // 50 ft under the top: red only when trusted, and declutter removes nothing otherwise.
        EXPECT_EQ(obstacleMarkerVisual(markerTestObstacle(300, 2950), MapLayerStack::altitudeUsable(fix), own).color,
                  trusted ? 0xFFF87171 : 0xFFE2E8F0);
        EXPECT_EQ(visibleObstacles({markerTestObstacle(300, 500)}, MapLayerStack::altitudeUsable(fix), true, own).size(), trusted ? 0u : 1u);
    }
}

TEST(ObstacleMarker, DeclutterHidesTopsTwoThousandFeetBelow)
{
    // From 3000 ft the tops lie 2000 and 1999 ft below. Exactly 2000 is hidden, one foot less
    // stays. With the declutter flag off both remain.
    const std::vector<Obstacle> obstacles{markerTestObstacle(300, 1000), markerTestObstacle(300, 1001)};
    const std::vector<Obstacle> shown = visibleObstacles(obstacles, true, true, 3000.0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front().amslHeight, 1001);
    EXPECT_EQ(visibleObstacles(obstacles, true, false, 3000.0).size(), 2u);
}

TEST(ObstacleMarker, SizeAndLighting)
{
    // The larger icon starts at exactly 1000 ft above ground.
    EXPECT_EQ(obstacleMarkerVisual(markerTestObstacle(999, 2000), false, std::nullopt).iconSize, 20);
    EXPECT_EQ(obstacleMarkerVisual(markerTestObstacle(1000, 2000), false, std::nullopt).iconSize, 28);
    // N, U and an empty code mean no light. The lower-case d shows that case does not decide it.
    for (const auto& [code, lit] : std::vector<std::pair<QString, bool>>{{"N", false}, {"U", false}, {"", false}, {"R", true}, {"d", true}}) {
        EXPECT_EQ(obstacleMarkerVisual(markerTestObstacle(300, 2000, code), false, std::nullopt).lighted, lit) << code.toStdString();
    }
}

TEST(ObstacleMarker, TheMarkerIsATapTargetOfThirtySixPixels)
{
    int taps = 0;
    // At 1200 ft above ground the icon is 28 pixels, and the tap box is still larger. The top is
    // 50 ft below the aircraft, so the symbol must be red.
    const MapMarker marker = buildObstacleMarker(markerTestObstacle(1200, 2950), true, [&taps] { ++taps; }, 3000.0);
    EXPECT_EQ(marker.size, QSizeF(36, 36));
    EXPECT_EQ(marker.position, (LatLng{40.0, -105.0}));
    ASSERT_TRUE(marker.onTap);
    marker.onTap();
    EXPECT_EQ(taps, 1);
    // The symbol is painted in the threat colour somewhere in the box.
    QImage image(36, 36, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined content, and leftover pixels could pass for the symbol.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    marker.paint(painter, QSizeF(36, 36));
    // Painting has to be finished before the pixels are read.
    painter.end();
    bool red = false;
    for (int y = 0; y < 36 && !red; ++y) {
        for (int x = 0; x < 36 && !red; ++x) {
            const QColor c = image.pixelColor(x, y);
            // The red is 248, 113, 113 and passes. Amber fails on its green of 191, and the grey
            // on both green and blue.
            red = c.red() > 200 && c.green() < 140 && c.blue() < 140;
        }
    }
    EXPECT_TRUE(red);
}

TEST(ObstacleDetailSheet, ThreatLineRoundsTheClearance)
{
    struct Case {
        double altitude;
        ObstacleThreat threat;
        QString line;
        QRgb color;
    };
    // The sheet's top is at 1250 ft. 2249.6 - 1250 = 999.6 is shown rounded as 1,000', but the
    // threat comes from the unrounded value and so is still caution. 1100 - 1250 = -150 is shown
    // without its sign, as ABOVE.
    const Case cases[] = {
        {1300.0, ObstacleThreat::critical, QStringLiteral("Top is 50' below you"), 0xFFF87171},
        {2249.6, ObstacleThreat::caution, QStringLiteral("Top is 1,000' below you"), 0xFFFBBF24},
        {1100.0, ObstacleThreat::critical, QStringLiteral("Top is 150' ABOVE you"), 0xFFF87171},
    };
    for (const Case& c : cases) {
        ObstacleDetailSheet sheet(markerTestObstacle(300, 1250), c.altitude, true);
        EXPECT_EQ(sheet.threat(), c.threat);
        auto* line = sheet.findChild<QLabel*>(QStringLiteral("obstacle_clearance"));
        ASSERT_TRUE(line);
        EXPECT_EQ(line->text(), c.line);
        // name() gives the colour as #rrggbb without alpha, the form looked for in the style
        // sheet.
        EXPECT_TRUE(line->styleSheet().contains(QColor::fromRgba(c.color).name())) << c.line.toStdString();
    }
    // The same altitude as the first case, but marked as unreliable: the distance gives way to the
    // notice.
    ObstacleDetailSheet unreliable(markerTestObstacle(300, 1250), 1300.0, false);
    EXPECT_EQ(unreliable.findChild<QLabel*>(QStringLiteral("obstacle_clearance"))->text(),
              QStringLiteral("Vertical clearance unavailable — GPS altitude not reliable enough to compare."));
}

TEST(ObstacleDetailSheet, Labels)
{
    EXPECT_EQ(ObstacleDetailSheet::lightingLabel(QStringLiteral("r")), QStringLiteral("Red beacon"));
    // A code without a label of its own is shown in brackets rather than hidden, while an empty
    // code and U both read as Unknown.
    EXPECT_EQ(ObstacleDetailSheet::lightingLabel(QStringLiteral("X")), QStringLiteral("Lighted (X)"));
    EXPECT_EQ(ObstacleDetailSheet::lightingLabel(QString()), QStringLiteral("Unknown"));
    EXPECT_EQ(ObstacleDetailSheet::lightingLabel(QStringLiteral("U")), QStringLiteral("Unknown"));
    // Repeated spaces shrink to one and each word gets a capital. The next line shows an
    // abbreviated type being spelled out.
    EXPECT_EQ(ObstacleDetailSheet::typeLabel(QStringLiteral("radio  mast")), QStringLiteral("Radio Mast"));
    EXPECT_EQ(ObstacleDetailSheet::typeLabel(QStringLiteral("t-l twr")), QStringLiteral("Lighted Tower"));
    EXPECT_EQ(ObstacleDetailSheet::typeLabel(QString()), QStringLiteral("Obstacle"));
    EXPECT_EQ(ObstacleDetailSheet::feet(12345), QStringLiteral("12,345'"));
}

} // namespace
} // namespace qm
