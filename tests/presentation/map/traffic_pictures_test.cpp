/*
 * Compares traffic markers assembled from stored pictures with the same markers painted directly,
 * pixel by pixel. drawMarker renders either way into a transparent image, and largestDifference
 * reduces two images to one number that kRounding bounds. The tests go from single markers to a
 * run of changing ones, then to more markers than the store holds, and last to a whole layer
 * painted on possibly several threads. The stored pictures outlive a draw, so the painting counter
 * is read before and after a step and never compared with a fixed number.
 */
#include "presentation/map/traffic_marker.h"
#include "presentation/map/traffic_pictures.h"
#include "platform/map/map_camera.h"
#include "platform/map/marker_layer.h"

#include <QPainter>

#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

namespace qm {
namespace {

// The address is the same for all targets, so single-marker tests cannot tell pictures apart by
// aircraft; only the look differs.
Traffic pictureTarget(double track, TrafficAlertStatus status = TrafficAlertStatus::noAlert, bool onGround = false)
{
    Traffic t;
    t.icaoAddress = QStringLiteral("A1B2C3");
    t.track = track;
    t.alertStatus = status;
    t.onGround = onGround;
    return t;
}

// A marker's box at `ratio` device pixels a pixel, drawn as the marker layer draws it: from the
// pieces' pictures, or (`direct`) painted here piece by piece as a marker was painted before
// there were pictures.
QImage drawMarker(const Traffic& target, const std::optional<QString>& tag, const std::optional<QString>& label,
    const TrafficLabels& layout, qreal ratio, bool direct)
{
    // The box is laid around the marker's own origin, so its left and top are negative. It starts
    // as the symbol's area and grows to take in the plates.
    QRectF box(-TrafficMarker::kWidth / 2, -TrafficMarker::kHeight / 2, TrafficMarker::kWidth, TrafficMarker::kHeight);
    const auto [tagBox, labelBox] = TrafficMarker::plateBoxes(tag, label, layout);
    for (const std::optional<QRectF>& plate : {tagBox, labelBox}) {
        // An absent plate unites the box with itself, which leaves it unchanged.
        box |= plate.value_or(box);
    }
    // Rounded up, so that a fractional size keeps its last row and column: 50.5 wide at ratio 1.25
    // is 63.125 device pixels and gets 64.
    QImage image(static_cast<int>(std::ceil(box.width() * ratio)), static_cast<int>(std::ceil(box.height() * ratio)),
        QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so that the drawing below stays in logical pixels at any
    // ratio.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Moves the box's top left corner to the image's: a box that starts at (-30, -40) puts the
    // marker's origin at (30, 40).
    const QPointF centre = -box.topLeft();
    if (!direct) {
        TrafficMarker::paint(painter, centre, target, tag, label, layout);
        // The painter lets go of the image before it is returned.
        painter.end();
        return image;
    }
    const QColor alert = TrafficMarker::color(target.alertStatus);
    painter.save();
    painter.translate(centre);
    // Turned to the bucket's heading, not the raw track, because the stored arrowheads exist per
    // bucket. With the raw track a heading such as 37.2 could differ from the copy at its edges.
    // The restore below keeps the plates upright.
    painter.rotate(TrafficPictures::headingBucket(target.track));
    const double size = TrafficMarker::kSymbolSize;
    TrafficMarker::paintArrowhead(painter, QRectF(-size / 2, -size / 2, size, size), alert, target.onGround);
    painter.restore();
    // A border with alpha 0 means no outline at all, which is how the label is drawn; the tag gets
    // one half a pixel wide.
    const auto plate = [&](const QString& text, TrafficPictures::Font font, const QColor& color, const QColor& border, const QRectF& at) {
        painter.setFont(TrafficPictures::font(font));
        painter.setPen(border.alpha() > 0 ? QPen(border, 0.5) : Qt::NoPen);
        painter.setBrush(QColor(15, 23, 42, 204));
        painter.drawRoundedRect(at, 4, 4);
        painter.setPen(color);
        painter.drawText(at, Qt::AlignCenter, text);
    };
    // The box is tested but the text is dereferenced, here and for the label. This relies on
    // plateBoxes giving a box only for a text that is present. The reverse need not hold: a layout
    // can switch off the plate of a text that was passed.
    if (tagBox) {
        QColor border = alert;
        border.setAlphaF(0.5);
        plate(*tag, TrafficPictures::Font::tag, alert, border, tagBox->translated(centre));
    }
    if (labelBox) {
        plate(*label, TrafficPictures::Font::label, QColor::fromRgba(0xFFCBD5E1), Qt::transparent, labelBox->translated(centre));
    }
    painter.end();
    return image;
}

// The largest difference of any channel of any pixel.
int largestDifference(const QImage& a, const QImage& b)
{
    // Images of different size give 256, one more than two channels can differ, so they fail any
    // bound, and the loop that would read past the smaller one is skipped.
    int largest = a.size() == b.size() ? 0 : 256;
    for (int y = 0; largest < 256 && y < a.height(); ++y) {
        // Rows are fetched one by one because a scan line may be padded.
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            for (int shift = 0; shift < 32; shift += 8) {
                // Shifts 0, 8, 16 and 24 take blue, green, red and alpha. The casts to int come
                // before the subtraction, as unsigned values would wrap when the second is larger.
                largest = std::max(largest, std::abs(int((p[x] >> shift) & 0xff) - int((q[x] >> shift) & 0xff)));
            }
        }
    }
    return largest;
}

using Side = TrafficLabels::Side;

// A copied piece's antialiased edges may round a step or two of 255 from a direct paint's (a
// text or another marker drawn in its place differs by far more).
constexpr int kRounding = 2;

TEST(TrafficPicturesTest, AMarkerDrawnFromThePiecesPicturesIsTheMarkerPaintedDirectly)
{
    struct Case {
        const char* name;
        Traffic target;
        std::optional<QString> tag;
        std::optional<QString> label;
        TrafficLabels layout;
        qreal ratio;
    };
    // The cases vary what moves or scales a piece: where the plates sit, whether they exist, and
    // the pixel ratio. The tracks 90.4, 269.6 and 37.2 are not whole degrees, so both ways of
    // drawing must agree on the bucket.
    const std::vector<Case> cases = {
        {"across, plates above and below", pictureTarget(90.4), QStringLiteral("+05"), QStringLiteral("N123AB"), {}, 1.0},
        {"across the other way", pictureTarget(269.6), QStringLiteral("-12"), QStringLiteral("UAL1234"), {}, 1.0},
        {"plates to the right", pictureTarget(270), QStringLiteral("00"), QStringLiteral("N5"), {Side::right, true, true}, 1.0},
        {"plates to the left", pictureTarget(90), QStringLiteral("+99"), QStringLiteral("DAL88"), {Side::left, true, true}, 1.0},
        {"the tag alone, an advisory", pictureTarget(93, TrafficAlertStatus::trafficAdvisory), QStringLiteral("-03"), QStringLiteral("N9"),
            {Side::aboveBelow, true, false}, 1.0},
        {"no plates, on the ground", pictureTarget(271, TrafficAlertStatus::noAlert, true), std::nullopt, std::nullopt, {}, 1.0},
        {"a high-density screen", pictureTarget(90), QStringLiteral("+05"), QStringLiteral("N123AB"), {}, 2.0},
        {"a fractional density", pictureTarget(270), QStringLiteral("+05"), QStringLiteral("N123AB"), {Side::right, true, true}, 1.25},
        {"pointing into its plates", pictureTarget(0), QStringLiteral("+05"), QStringLiteral("N123AB"), {}, 1.0},
        {"turned between", pictureTarget(37.2), QStringLiteral("+05"), QStringLiteral("N123AB"), {}, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage direct = drawMarker(c.target, c.tag, c.label, c.layout, c.ratio, true);
        // The first draw paints the pieces' pictures, the second copies them.
        for (int draw = 0; draw < 2; ++draw) {
            SCOPED_TRACE(draw);
            const QImage copied = drawMarker(c.target, c.tag, c.label, c.layout, c.ratio, false);
            EXPECT_LE(largestDifference(copied, direct), kRounding);
            QImage blank(copied.size(), copied.format());
            blank.fill(Qt::transparent);
            // Two empty images would match perfectly, so this proves that something was drawn.
            EXPECT_NE(largestDifference(copied, blank), 0);
        }
    }
}

TEST(TrafficPicturesTest, AChangedTextColourOrHeadingDrawsItsOwnPicture)
{
    // One after another in one thread, as traffic updates come: each marker is its own, never
    // the picture of the one drawn before it.
    struct Step {
        Traffic target;
        QString tag;
        QString label;
    };
    // Each step changes the tag, label, alert, heading or ground state of the one before,
    // sometimes two of them. The last repeats the first, to show that the steps between have not
    // altered its pictures.
    const std::vector<Step> steps = {
        {pictureTarget(90), QStringLiteral("+05"), QStringLiteral("N123AB")},
        {pictureTarget(90), QStringLiteral("+06"), QStringLiteral("N123AB")},
        {pictureTarget(90), QStringLiteral("+06"), QStringLiteral("N123AC")},
        {pictureTarget(90, TrafficAlertStatus::trafficAdvisory), QStringLiteral("+06"), QStringLiteral("N123AC")},
        {pictureTarget(91), QStringLiteral("+06"), QStringLiteral("N123AC")},
        {pictureTarget(91, TrafficAlertStatus::trafficAdvisory, true), QStringLiteral("+06"), QStringLiteral("N123AC")},
        {pictureTarget(90), QStringLiteral("+05"), QStringLiteral("N123AB")},
    };
    std::vector<QImage> drawn;
    for (const Step& step : steps) {
        drawn.push_back(drawMarker(step.target, step.tag, step.label, {}, 1.0, false));
        EXPECT_LE(largestDifference(drawn.back(), drawMarker(step.target, step.tag, step.label, {}, 1.0, true)), kRounding);
    }
    // Stops before the last step, which is compared with the first one instead. That match must be
    // exact, since both were drawn from the pieces and not one of them directly.
    for (std::size_t i = 1; i + 1 < drawn.size(); ++i) {
        EXPECT_NE(largestDifference(drawn[i], drawn[i - 1]), 0) << i;
    }
    EXPECT_EQ(largestDifference(drawn.back(), drawn.front()), 0);
}

TEST(TrafficPicturesTest, ThePiecesHeldStayBoundedAndTheDroppedArePaintedAgain)
{
    // The label N0, N1, N2 and so on is new for each i, while tags repeat after 100 draws and
    // headings after 360. Each new i therefore needs at least one plate that was not drawn before.
    const auto draw = [](int i, bool direct) {
        return drawMarker(pictureTarget(i % 360), QStringLiteral("%1").arg(i % 100, 2, 10, QLatin1Char('0')), QStringLiteral("N%1").arg(i),
            {}, 1.0, direct);
    };
    const QImage first = draw(0, false);
    // Read after the first draw, which may have painted pieces, so that the repeat below must add
    // nothing.
    const int paintedBefore = TrafficPictures::picturesPainted();
    EXPECT_EQ(largestDifference(draw(0, false), first), 0);
    EXPECT_EQ(TrafficPictures::picturesPainted(), paintedBefore) << "an unchanged marker's pieces are copied";
    // Three times the capacity in distinct labels forces the store to drop plates. The bounds are
    // checked after each draw, so a brief overshoot fails as well.
    for (int i = 1; i < 3 * TrafficPictures::kCapacity; ++i) {
        draw(i, false);
        ASSERT_LE(TrafficPictures::platesHeld(), TrafficPictures::kCapacity);
        ASSERT_LE(TrafficPictures::arrowsHeld(), TrafficPictures::kCapacity);
    }
    // Still full at the end: making room does not empty the store. Arrowheads get no such exact
    // check, as their headings repeat.
    EXPECT_EQ(TrafficPictures::platesHeld(), TrafficPictures::kCapacity);
    const int paintedAfter = TrafficPictures::picturesPainted();
    EXPECT_LE(largestDifference(draw(0, false), draw(0, true)), kRounding);
    EXPECT_GT(TrafficPictures::picturesPainted(), paintedAfter) << "the first marker's label was dropped and painted again";
}

TEST(TrafficPicturesTest, MarkerPicturesPaintedInTheFramesBandsDrawWhatThisThreadPaints)
{
    // A screen of targets none of whose pictures is painted yet (a zoom re-places every plate):
    // the layer paints them in the frame's bands, each band's thread with its own pieces.
    const MapCamera camera(LatLng{47.0, 8.0}, 9.0, 0.0, QSizeF(640, 480));
    std::vector<MapMarker> markers;
    // Guards painters and paints, which the paint callbacks may change from several threads at
    // once.
    std::mutex lock;
    std::set<std::thread::id> painters;
    int paints = 0;
    for (int i = 0; i < 60; ++i) {
        // The tracks run past a full turn, up to 59 x 47.3 = 2790.7 degrees.
        Traffic t = pictureTarget(i * 47.3, i % 7 == 0 ? TrafficAlertStatus::trafficAdvisory : TrafficAlertStatus::noAlert);
        t.icaoAddress = QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0'));
        t.callsign = QStringLiteral("N%1Q").arg(100 + i * 7);
        t.altitude = 3000 + i * 130;
        // Ten columns and six rows; i / 10 is an integer division on purpose. The last target
        // lands at (591.7, 408.5), inside the 640 x 480 screen, and the fractions leave the
        // markers off whole pixels.
        t.position = camera.screenToLatLng(QPointF(40 + (i % 10) * 61.3, 40 + (i / 10) * 73.7));
        const Side side = i % 3 == 0 ? Side::aboveBelow : i % 3 == 1 ? Side::right : Side::left;
        MapMarker marker = TrafficMarker::marker(t, 4000.0, std::nullopt, {}, {side, true, i % 2 == 0});
        // The wrapper keeps a copy of the original callback, taken before the assignment replaces
        // it. The counters are captured by reference, so these markers must not be painted after
        // the test's locals are gone.
        marker.paint = [paint = marker.paint, &lock, &painters, &paints](QPainter& painter, const QSizeF& size) {
            {
                const std::lock_guard held(lock);
                painters.insert(std::this_thread::get_id());
                ++paints;
            }
            // Called after the lock is released; holding it here would make the threads paint one
            // at a time.
            paint(painter, size);
        };
        markers.push_back(std::move(marker));
    }
    // What the layer draws straight: each marker's picture painted here, on whole pixels.
    QImage expected(640, 480, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
        // The enclosing block ends this painter before the image is compared.
        QPainter painter(&expected);
        for (const MapMarker& marker : markers) {
            QImage picture(static_cast<int>(std::ceil(marker.size.width())), static_cast<int>(std::ceil(marker.size.height())),
                QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            QPainter p(&picture);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setRenderHint(QPainter::TextAntialiasing, true);
            marker.paint(p, marker.size);
            p.end();
            // The anchor is a fraction of the marker's size, so this gives the picture's top left
            // corner. It is then rounded: (12.6, 7.3) is drawn at (13, 7), which avoids blending
            // between pixels.
            const QPointF at = camera.latLngToScreen(marker.position)
                - QPointF(marker.anchor.x() * marker.size.width(), marker.anchor.y() * marker.size.height());
            painter.drawImage(QPointF(std::round(at.x()), std::round(at.y())), picture);
        }
    }
    // The reference painting above ran through the same wrappers and has already counted 60
    // paints, so the counters start again for the layer alone.
    painters.clear();
    paints = 0;
    // Looks of their own, so no picture is taken from the markers above.
    for (MapMarker& marker : markers) {
        marker.look += QStringLiteral("|banded");
    }
    const MarkerLayer layer(QStringLiteral("traffic"), markers);
    // The layer paints in the camera's local coordinates, so the viewport is given in them, and
    // the painter's transform below brings the result back to the screen.
    const QRectF viewport(camera.screenToLocal(QPointF()), camera.size());
    QImage drawn(640, 480, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        painter.setTransform(camera.localToScreenTransform());
        layer.paint(painter, MapPaintContext{camera, viewport});
    }
    EXPECT_LE(largestDifference(drawn, expected), kRounding);
    QImage blank(drawn.size(), drawn.format());
    blank.fill(Qt::transparent);
    EXPECT_NE(largestDifference(drawn, blank), 0);
    // Every picture painted once, on one thread or several.
    EXPECT_EQ(paints, 60);
    EXPECT_FALSE(painters.empty());
}

} // namespace
} // namespace qm
