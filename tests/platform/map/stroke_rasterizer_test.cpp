/*
 * Checks the output of StrokeRasterizer mostly by drawing the same shapes twice, once with
 * QPainter and once with the rasterizer, into images of equal size and scale. Strokes, dots and
 * fills are judged by their alpha alone, within tolerances; image blending and drawing in bands of
 * rows must match exactly, and a set of checksums pins whole images byte for byte. The usual path
 * is to make an image, open an antialiased painter, set its transform and opacity, build the
 * rasterizer on it, require that it draws directly, draw, then end the painter before pixels are
 * read. The last test covers the painter states and targets for which the rasterizer steps aside.
 */
#include "platform/map/stroke_rasterizer.h"

#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QPolygonF>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace qm {
namespace {

// The size is in device pixels while the ratio only scales the painter's coordinates, so callers
// multiply the size by the ratio themselves to keep the same logical area.
QImage transparentImage(QSize size = {200, 160}, qreal ratio = 1.0)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// The centroid is in device pixels and stays at (0, 0) for a blank image.
struct Ink {
    double total = 0.0; // summed alpha, in whole pixels
    QPointF centroid;
};

// Sums alpha and weights each pixel's centre by it. A pixel of alpha 51 in column 10 adds 0.2 to
// the total and 0.2 * 10.5 = 2.1 to the x sum. Rows are read as QRgb, so the image must have a
// 32-bit format with alpha.
Ink inkOf(const QImage& image)
{
    Ink ink;
    double sx = 0.0, sy = 0.0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const double a = qAlpha(line[x]) / 255.0;
            ink.total += a;
            sx += a * (x + 0.5);
            sy += a * (y + 0.5);
        }
    }
    if (ink.total > 0) {
        // Dividing only when there is ink keeps a blank image from giving NaN coordinates.
        ink.centroid = {sx / ink.total, sy / ink.total};
    }
    return ink;
}

// The share of pixels, among those either image inks, whose alpha differs by more than the limit.
double shareDiffering(const QImage& a, const QImage& b, int limit)
{
    // Both images must have the same size, as the loops follow the first one's. Pixels blank in
    // both are left out, so a large empty background can't dilute the share: 3 differing pixels
    // among 200 inked ones give 0.015, however big the image is.
    int inked = 0, differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const int pa = qAlpha(a.pixel(x, y));
            const int pb = qAlpha(b.pixel(x, y));
            if (pa == 0 && pb == 0) {
                continue;
            }
            ++inked;
            differing += std::abs(pa - pb) > limit ? 1 : 0;
        }
    }
    // Two blank images count as equal.
    return inked == 0 ? 0.0 : static_cast<double>(differing) / inked;
}

// Draws each case with both painters, then compares the amount of ink, its centre and its edge
// pixels. The three complement each other: a shifted stroke keeps its total but moves the
// centroid, and a wrong width keeps its centroid but changes the total.
TEST(StrokeRasterizerTest, DrawsLinesAndDotsWhereQPainterDrawsThem)
{
    const QPolygonF zigzag{{20, 30}, {90, 40}, {60, 110}, {170, 120}, {175, 20}};
    const QPolygonF dots{{30, 30}, {60, 50}, {90, 70}, {120, 90}};
    const QColor cyan(0x22, 0xD3, 0xEE);
    struct Case {
        const char* name;
        double width;
        bool asDots;
        qreal ratio;
        // Run on both painters, so that reference and result share one transform and opacity.
        std::function<void(QPainter&)> setUp;
        QColor color;
    };
    const std::vector<Case> cases{
        {"hairline (the painter's own)", 1.0, false, 1.0, [](QPainter&) {}, cyan},
        {"thin", 1.4, false, 1.0, [](QPainter&) {}, cyan},
        {"route width", 3.0, false, 1.0, [](QPainter&) {}, cyan},
        {"wide", 9.0, false, 1.0, [](QPainter&) {}, cyan},
        {"moved by a fraction", 3.0, false, 1.0, [](QPainter& p) { p.translate(0.37, -0.61); }, cyan},
        {"turned and scaled", 2.5, false, 1.0,
            [](QPainter& p) {
                p.translate(100, 80);
                p.rotate(33);
                p.scale(0.8, 0.8);
                p.translate(-100, -80);
            },
            cyan},
        {"high density screen", 2.0, false, 2.0, [](QPainter&) {}, cyan},
        {"half opacity", 4.0, false, 1.0, [](QPainter& p) { p.setOpacity(0.5); }, cyan},
        {"translucent colour", 4.0, false, 1.0, [](QPainter&) {}, QColor(200, 40, 40, 120)},
        {"dots", 4.0, true, 1.0, [](QPainter&) {}, cyan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At ratio 2 the image has 400 by 320 device pixels but still 200 by 160 logical ones, so
        // the same coordinates serve every case.
        const QSize size = QSize(200, 160) * c.ratio;
        QImage expected = transparentImage(size, c.ratio);
        {
            QPainter p(&expected);
            p.setRenderHint(QPainter::Antialiasing);
            c.setUp(p);
            p.setPen(QPen(c.color, c.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            c.asDots ? p.drawPoints(dots) : p.drawPolyline(zigzag);
        }
        QImage drawn = transparentImage(size, c.ratio);
        {
            QPainter p(&drawn);
            p.setRenderHint(QPainter::Antialiasing);
            c.setUp(p);
            // Built after setUp, so the transform and opacity are already on the painter it is
            // given.
            StrokeRasterizer rasterizer(p);
            // If the rasterizer handed the work to the painter, both images would be QPainter's
            // and the comparison would prove nothing, so the test stops here.
            ASSERT_TRUE(rasterizer.drawsDirectly());
            if (c.asDots) {
                rasterizer.drawDots(dots.constData(), dots.size(), c.width, c.color);
            } else {
                rasterizer.strokePolyline(zigzag.constData(), zigzag.size(), c.width, c.color);
            }
        }
        // Both painters have gone out of scope by now, so their drawing is finished when the
        // pixels are read.
        const Ink want = inkOf(expected);
        const Ink got = inkOf(drawn);
        EXPECT_NEAR(got.total, want.total, want.total * 0.03) << "as much ink";
        // Within a quarter of a logical pixel (half a pixel off would be a wrong pixel centre).
        EXPECT_NEAR(got.centroid.x(), want.centroid.x(), 0.25 * c.ratio) << "in the same place";
        EXPECT_NEAR(got.centroid.y(), want.centroid.y(), 0.25 * c.ratio);
        // A limit of 40 allows about 16% of a pixel's coverage; fewer than 2% of the inked pixels
        // may be further off than that.
        EXPECT_LT(shareDiffering(drawn, expected, 40), 0.02) << "edge pixels differ only slightly";
    }
}

// Compares one strokeSegments call per trail with a QPainter line for each segment. Unlike a
// polyline, which colours a pixel once, segments must build up where their round ends overlap, so
// the brightest pixel is checked as well as the ink.
TEST(StrokeRasterizerTest, StrokesFadingSegmentsAsQPainterStrokesThemOneByOne)
{
    // A short trail of steps shorter than the stroke is wide, fading towards its tail, as the wind
    // particles draw theirs; between two trails a long line that marks the full-size map. The
    // segments' round ends overlap, and where they do both show, as stroking them in turn shows.
    const QPolygonF trail{{30, 40}, {31.8, 40.9}, {33.5, 42.1}, {35.1, 43.6}, {36.4, 45.4}, {37.2, 47.3}, {37.6, 49.5}};
    // Entry i belongs to the segment from point i to point i + 1, so seven points need six
    // opacities. The first is zero, which leaves the first segment out.
    const std::vector<float> opacities{0.0f, 0.12f, 0.3f, 0.45f, 0.61f, 0.8f};
    const QPolygonF across{{10, 90.5}, {190, 95.5}};
    const QColor green(73, 182, 120);
    struct Case {
        const char* name;
        qreal ratio;
        std::function<void(QPainter&)> setUp;
        // Says whether the fixed search box below still holds the first trail. The turned case
        // moves it away: its last point, (37.6, 49.5), lands near (31, 74), under the box.
        bool unturned;
    };
    const std::vector<Case> cases{
        {"plain", 1.0, [](QPainter&) {}, true},
        {"high density screen", 2.0, [](QPainter&) {}, true},
        {"turned, at most opacity", 1.0,
            [](QPainter& p) {
                p.translate(100, 80);
                p.rotate(-21);
                p.translate(-100, -80);
                p.setOpacity(0.8);
            },
            false},
    };
    // A trail, the line, and a second trail further on.
    const auto drawScene = [&](const std::function<void(const QPolygonF&)>& strokeTrail, const std::function<void()>& strokeLine) {
        strokeTrail(trail);
        strokeLine();
        strokeTrail(trail.translated(100, 30));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QSize size = QSize(200, 160) * c.ratio;
        QImage expected = transparentImage(size, c.ratio);
        {
            QPainter p(&expected);
            p.setRenderHint(QPainter::Antialiasing);
            c.setUp(p);
            drawScene(
                [&](const QPolygonF& points) {
                    for (int i = 1; i < points.size(); ++i) {
                        if (opacities[i - 1] <= 0.0f) {
                            continue;
                        }
                        QColor segment = green;
                        segment.setAlphaF(opacities[i - 1]);
                        p.setPen(QPen(segment, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                        p.drawLine(points[i - 1], points[i]);
                    }
                },
                [&] {
                    p.setPen(QPen(Qt::white, 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                    p.drawPolyline(across);
                });
        }
        QImage drawn = transparentImage(size, c.ratio);
        {
            QPainter p(&drawn);
            p.setRenderHint(QPainter::Antialiasing);
            c.setUp(p);
            StrokeRasterizer rasterizer(p);
            ASSERT_TRUE(rasterizer.drawsDirectly());
            drawScene([&](const QPolygonF& points) { rasterizer.strokeSegments(points.constData(), points.size(), 2.0, green, opacities.data()); },
                [&] { rasterizer.strokePolyline(across.constData(), across.size(), 3.0, Qt::white); });
        }
        const Ink want = inkOf(expected);
        EXPECT_NEAR(inkOf(drawn).total, want.total, want.total * 0.03) << "as much ink";
        EXPECT_LT(shareDiffering(drawn, expected, 40), 0.03) << "edge pixels differ only slightly";
        if (c.unturned) {
            // The first trail at its brightest, where the newest segments overlap: as bright as
            // QPainter leaves it, so brighter than its brightest segment alone.
            const auto brightest = [&](const QImage& image) {
                int most = 0;
                // The box is given in logical units and scaled to device pixels. It leaves out the
                // second trail, which starts at x = 130, and the long line, which starts at y =
                // 90.5.
                for (int y = 30 * c.ratio; y < 60 * c.ratio; ++y) {
                    for (int x = 20 * c.ratio; x < 50 * c.ratio; ++x) {
                        most = std::max(most, qAlpha(image.pixel(x, y)));
                    }
                }
                return most;
            };
            EXPECT_NEAR(brightest(drawn), brightest(expected), 4);
            // Where the segments of opacity 0.61 and 0.8 overlap fully, 1 - 0.39 * 0.2 = 0.922
            // remains, an alpha of about 235. The brightest segment alone gives 204, so staying at
            // 204 would mean that overlaps are not built up.
            EXPECT_GT(brightest(drawn), qRound(255 * 0.8));
        }
    }
    // Left to the painter (here clipped), the segments are stroked one by one all the same.
    QImage clipped = transparentImage();
    QImage expected = transparentImage();
    {
        QPainter p(&clipped);
        p.setRenderHint(QPainter::Antialiasing);
        // The clip covers the whole image and hides nothing, yet having a clip at all is enough to
        // make the rasterizer leave the drawing to the painter.
        p.setClipRect(QRect(0, 0, 200, 160));
        StrokeRasterizer rasterizer(p);
        ASSERT_FALSE(rasterizer.drawsDirectly());
        rasterizer.strokeSegments(trail.constData(), trail.size(), 2.0, green, opacities.data());
    }
    {
        QPainter p(&expected);
        p.setRenderHint(QPainter::Antialiasing);
        // Starts at the second segment, because the first has opacity zero and draws nothing.
        for (int i = 2; i < trail.size(); ++i) {
            QColor segment = green;
            segment.setAlphaF(opacities[i - 1]);
            p.setPen(QPen(segment, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawLine(trail[i - 1], trail[i]);
        }
    }
    // Here QPainter draws both images, so the limit is far tighter than the 40 used between two
    // different rasterizers.
    EXPECT_LT(shareDiffering(clipped, expected, 2), 0.01);
}

// Fills each ring with both and compares ink and pixels. The tolerances are much narrower than for
// strokes: an alpha difference of 3 rather than 40, and 1% of the ink rather than 3%.
TEST(StrokeRasterizerTest, FillsPolygonsAsQPainterFillsThem)
{
    const QColor fill(0x60, 0xA5, 0xFA, 90);
    struct Case {
        const char* name;
        // The first point is not repeated at the end. drawPolygon closes the ring by itself, so
        // fillPolygon has to do the same to match.
        QPolygonF ring;
        std::function<void(QPainter&)> setUp;
        // Last and with a default, so that cases at ratio 1 can leave it out.
        qreal ratio = 1.0;
    };
    const std::vector<Case> cases{
        {"airspace-like ring", QPolygonF{{40.3, 30.2}, {150.7, 25.5}, {170.1, 90.9}, {120.4, 140.6}, {30.8, 120.3}}, [](QPainter&) {}},
        {"concave", QPolygonF{{20, 20}, {180, 20}, {180, 140}, {100, 60}, {20, 140}}, [](QPainter&) {}},
        {"a star: odd-even leaves its middle empty", QPolygonF{{100, 10}, {130, 150}, {10, 60}, {190, 60}, {70, 150}}, [](QPainter&) {}},
        {"beyond every side of the image", QPolygonF{{-50, -40}, {260, 10}, {230, 210}, {-30, 190}, {80, 80}}, [](QPainter&) {}},
        {"thin sliver", QPolygonF{{10, 80}, {190, 81.5}, {10, 82}}, [](QPainter&) {}},
        {"turned, at half opacity", QPolygonF{{40, 30}, {160, 30}, {160, 130}, {40, 130}},
            [](QPainter& p) {
                p.translate(100, 80);
                p.rotate(27);
                p.translate(-100, -80);
                p.setOpacity(0.5);
            }},
        {"high density screen", QPolygonF{{40.3, 30.2}, {150.7, 25.5}, {170.1, 90.9}, {30.8, 120.3}}, [](QPainter&) {}, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QSize size = QSize(200, 160) * c.ratio;
        QImage expected = transparentImage(size, c.ratio);
        {
            QPainter p(&expected);
            p.setRenderHint(QPainter::Antialiasing);
            c.setUp(p);
            // Without this the default pen would add an outline that fillPolygon has no
            // counterpart for.
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawPolygon(c.ring);
        }
        QImage drawn = transparentImage(size, c.ratio);
        {
            QPainter p(&drawn);
            p.setRenderHint(QPainter::Antialiasing);
            c.setUp(p);
            StrokeRasterizer rasterizer(p);
            ASSERT_TRUE(rasterizer.drawsDirectly());
            rasterizer.fillPolygon(c.ring.constData(), c.ring.size(), fill);
        }
        const Ink want = inkOf(expected);
        EXPECT_NEAR(inkOf(drawn).total, want.total, want.total * 0.01) << "as much ink";
        // Both measure each pixel's covered area: only rounding tells them apart.
        EXPECT_LT(shareDiffering(drawn, expected, 3), 0.01) << "the same pixels";
    }
}

// Draws a scene in one go, then again in bands from several threads, and requires identical
// images. A row skipped, drawn twice or rounded differently from one band to the next would break
// the equality.
TEST(StrokeRasterizerTest, DrawsInBandsOfRowsExactlyAsInOneGo)
{
    // Trails, a line, dots, a polygon and an image, over a background with something on every
    // pixel, many of them across the band edges (odd heights, a row a band, more bands than a
    // band's rows can hold); every band drawn on a thread of its own.
    const QPolygonF trail{{30, 40}, {31.8, 40.9}, {33.5, 42.1}, {35.1, 43.6}, {36.4, 45.4}, {37.2, 47.3}, {37.6, 49.5}};
    const std::vector<float> opacities{0.0f, 0.12f, 0.3f, 0.45f, 0.61f, 0.8f};
    const QPolygonF steep{{150, 5}, {152, 60}, {149, 151}};
    const QPolygonF ring{{40.3, 30.2}, {150.7, 25.5}, {170.1, 90.9}, {120.4, 140.6}, {30.8, 120.3}};
    const QPolygonF dots{{30, 30}, {60, 50.5}, {90, 70.25}, {120, 90}, {199, 149}};
    // Every third column is opaque, since 7x + 3y leaves the same remainder as x when divided by
    // 3. Of the others, pixels where x + y is a multiple of 5 are clear: (4, 1) has alpha 0 and
    // (1, 1) has alpha 4.
    QImage picture(90, 70, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // Clear, translucent and opaque pixels.
            const int alpha = (x * 7 + y * 3) % 3 == 0 ? 255 : (x + y) % 5 == 0 ? 0 : (x * 3 + y) % 256;
            // In this format setPixel stores the value as it is given, so the colour has to be
            // premultiplied first.
            picture.setPixel(x, y, qPremultiply(qRgba(x * 2, 255 - y * 3, 90, alpha)));
        }
    }
    // Each step blends over the ones before it, so the order is part of the result and has to be
    // the same in every band.
    const auto drawScene = [&](StrokeRasterizer& r) {
        r.blendImage(picture, QRect(5, 3, 80, 60), QPoint(17, 41));
        // The shifts spread the trails down to about y = 136, so that band edges fall within some
        // of them.
        for (int i = 0; i < 6; ++i) {
            const QPolygonF moved = trail.translated(i * 23.0, i * 17.3);
            r.strokeSegments(moved.constData(), moved.size(), 2.0, QColor(73, 182, 120), opacities.data());
        }
        r.strokePolyline(steep.constData(), steep.size(), 3.0, QColor(255, 255, 255, 200));
        r.fillPolygon(ring.constData(), ring.size(), QColor(0x60, 0xA5, 0xFA, 90));
        r.drawDots(dots.constData(), dots.size(), 3.0, QColor(255, 255, 255, 230));
    };
    struct Case {
        const char* name;
        QSize size;
        qreal ratio;
        QImage::Format format;
        std::function<void(QPainter&)> setUp;
        std::vector<int> bandCounts;
    };
    const std::vector<Case> cases{
        {"odd height", {200, 161}, 1.0, QImage::Format_ARGB32_Premultiplied, [](QPainter&) {}, {1, 2, 3, 7, 161}},
        {"high density screen", {200, 160}, 2.0, QImage::Format_ARGB32_Premultiplied, [](QPainter&) {}, {2, 5, 13}},
        {"turned", {200, 157}, 1.0, QImage::Format_ARGB32_Premultiplied,
            [](QPainter& p) {
                p.translate(100, 80);
                p.rotate(-21);
                p.translate(-100, -80);
            },
            {4, 9}},
        {"opaque image", {200, 159}, 1.0, QImage::Format_RGB32, [](QPainter&) {}, {3, 8}},
    };
    // Alpha runs from 100 to 249 unless the format is opaque. Over a translucent background, a row
    // blended twice ends up different from one blended once.
    const auto background = [](const Case& c) {
        QImage image(c.size * c.ratio, c.format);
        image.setDevicePixelRatio(c.ratio);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                image.setPixel(x, y, qPremultiply(qRgba((x * 5) % 256, (y * 3) % 256, 120, c.format == QImage::Format_RGB32 ? 255 : 100 + y % 150)));
            }
        }
        return image;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage whole = background(c);
        {
            QPainter p(&whole);
            p.setRenderHint(QPainter::Antialiasing);
            c.setUp(p);
            StrokeRasterizer rasterizer(p);
            // Needed before any thread starts as well: a rasterizer that fell back to the painter
            // would have several threads using one QPainter, which Qt does not allow.
            ASSERT_TRUE(rasterizer.drawsDirectly());
            drawScene(rasterizer);
        }
        for (const int bands : c.bandCounts) {
            SCOPED_TRACE(bands);
            QImage banded = background(c);
            QPainter p(&banded);
            p.setRenderHint(QPainter::Antialiasing);
            c.setUp(p);
            const StrokeRasterizer rasterizer(p);
            const int rows = rasterizer.pixelRows();
            // Rows are device pixels, so the high density case has 320 of them and not 160.
            EXPECT_EQ(rows, banded.height());
            std::vector<std::thread> threads;
            for (int band = 0; band < bands; ++band) {
                // The band number is captured by value because the loop goes on changing it while
                // the thread runs. The rest is captured by reference and outlives the threads, as
                // they are joined in the same scope.
                threads.emplace_back([&, band] {
                    // Each thread sets the row range on its own copy; the shared rasterizer is
                    // only copied from.
                    StrokeRasterizer part = rasterizer;
                    // The end of one band is the start of the next, so the end row is not part of
                    // the band. Multiplying before dividing leaves no gaps: 161 rows in 3 bands
                    // give 0 to 53, 53 to 107 and 107 to 161.
                    part.setRows(rows * band / bands, rows * (band + 1) / bands);
                    drawScene(part);
                });
            }
            // All bands must be finished before the painter is ended and the image compared.
            for (std::thread& thread : threads) {
                thread.join();
            }
            p.end();
            ASSERT_EQ(banded, whole);
        }
    }
}

// Blends part of an image at its own size, one source pixel to one device pixel. Nothing is
// resampled, so the two results can be held to exact equality instead of a tolerance.
TEST(StrokeRasterizerTest, BlendsAnImageAsQPainterDrawsItPixelForPixel)
{
    QImage picture(90, 70, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            picture.setPixel(x, y, qPremultiply(qRgba(x * 2, 255 - y * 3, 90, (x * 3 + y * 5) % 256)));
        }
    }
    struct Case {
        const char* name;
        qreal ratio;
        // The source and the position are both in device pixels, whatever the ratio.
        QRect source;
        QPoint at;
    };
    const std::vector<Case> cases{
        {"inside", 1.0, QRect(5, 3, 80, 60), QPoint(17, 41)},
        {"over the edges", 1.0, QRect(0, 0, 90, 70), QPoint(150, -20)},
        {"high density, the image's ratio too", 2.0, QRect(10, 10, 70, 50), QPoint(33, 101)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives both sides the same translucent start, so that the resulting alpha is tested along
        // with the colour.
        const auto start = [&] {
            QImage image(QSize(200, 160) * c.ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(c.ratio);
            image.fill(QColor(30, 60, 90, 200));
            return image;
        };
        QImage shown = picture;
        shown.setDevicePixelRatio(c.ratio);
        QImage expected = start();
        {
            QPainter p(&expected);
            p.resetTransform();
            // QPainter takes its target in logical units, hence the division. At ratio 2, position
            // (33, 101) becomes (16.5, 50.5) and 70 by 50 becomes 35 by 25, which lands on whole
            // device pixels again.
            p.drawImage(QRectF(QPointF(c.at) / c.ratio, QSizeF(c.source.size()) / c.ratio), shown, QRectF(c.source));
        }
        QImage drawn = start();
        {
            QPainter p(&drawn);
            // The rasterizer draws directly only on an antialiased painter; the reference needs no
            // such hint for an unscaled image.
            p.setRenderHint(QPainter::Antialiasing);
            StrokeRasterizer rasterizer(p);
            ASSERT_TRUE(rasterizer.drawsDirectly());
            rasterizer.blendImage(shown, c.source, c.at);
        }
        EXPECT_EQ(drawn, expected);
    }
}

// Draws fixed shapes over a fixed background and compares one hash per image. A mismatch says that
// some pixel changed but not which, and a deliberate change of output needs new checksums.
TEST(StrokeRasterizerTest, DrawsTheSamePixelsItAlwaysHas)
{
    // Every pixel of these shapes, as a checksum of what the rasterizer has always drawn: a faster
    // inner loop must leave each of them as it was. Over a background with every kind of pixel.
    const auto background = [](QSize size, QImage::Format format) {
        QImage image(size, format);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const int alpha = format == QImage::Format_RGB32 ? 255 : (x * 7 + y * 13) % 5 == 0 ? 0 : (x * 11 + y * 3) % 256;
                image.setPixel(x, y, qPremultiply(qRgba((x * 29) % 256, (y * 17) % 256, (x * y) % 256, alpha)));
            }
        }
        return image;
    };
    // FNV-1a over the pixels of each row.
    const auto checksum = [](const QImage& image) {
        std::uint64_t hash = 14695981039346656037ULL;
        for (int y = 0; y < image.height(); ++y) {
            const uchar* line = image.constScanLine(y);
            // Hashes all four bytes of each pixel in memory order. The fourth byte of an opaque
            // image counts too, and the sums depend on the machine's byte order.
            for (qsizetype i = 0; i < qsizetype(image.width()) * 4; ++i) {
                hash = (hash ^ line[i]) * 1099511628211ULL;
            }
        }
        return hash;
    };
    // Trails of many short segments at every opacity, as the wind particles draw them, from a
    // fixed sequence of numbers.
    const auto trails = [](StrokeRasterizer& r, QSizeF size, int count, double width) {
        // The seed starts afresh in each call. Adding or dropping a call to next() shifts the
        // values after it, and with them the checksums of the trail cases.
        std::uint32_t seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            // The unsigned product wraps around by definition. Its upper 24 bits divided by 2^24
            // give a number from 0 up to but not including 1.
            return (seed >> 8) / double(1 << 24);
        };
        for (int i = 0; i < count; ++i) {
            // Trails may start up to 10 units outside the image, so some are cut by its edges.
            QPolygonF points{{next() * (size.width() + 20) - 10, next() * (size.height() + 20) - 10}};
            std::vector<float> opacities;
            for (int j = 0; j < 8; ++j) {
                points << points.last() + QPointF((next() - 0.5) * 9, (next() - 0.5) * 9);
                // The third segment is left out to make a gap within the trail, and the others may
                // exceed full opacity, up to 1.2.
                opacities.push_back(j == 2 ? 0.0f : float(next() * 1.2));
            }
            const QColor color(int(next() * 255), int(next() * 255), int(next() * 255), int(next() * 255));
            r.strokeSegments(points.constData(), points.size(), width, color, opacities.data());
            r.drawDots(&points.last(), 1, width * 1.5, QColor(255, 255, 255, int(next() * 255)));
        }
    };
    // Nine opacities for nine segments, so every list passed with them has ten points;
    // strokeSegments is given no count for the opacities. The values include none at all, about
    // one step of 255 (0.004), exactly full, and more than full.
    const std::vector<float> ramp{0.0f, 0.004f, 0.1f, 0.33f, 0.5f, 0.77f, 0.999f, 1.0f, 1.5f};
    const auto segments = [&](StrokeRasterizer& r, const QPolygonF& points, double width, QColor color) {
        r.strokeSegments(points.constData(), points.size(), width, color, ramp.data());
    };
    struct Case {
        const char* name;
        QSize size;
        QImage::Format format;
        std::function<void(StrokeRasterizer&)> draw;
        std::uint64_t checksum;
    };
    const std::vector<Case> cases{
        {"steep, shallow, level and upright segments", {61, 47}, QImage::Format_ARGB32_Premultiplied,
            [&](StrokeRasterizer& r) {
                segments(r, {{3.2, 2.1}, {4.1, 44.7}, {40.3, 44.9}, {57.8, 3.3}, {57.8, 30.5}, {20.5, 30.5}, {21.25, 10.75}, {50.5, 12.5}, {10.1, 20.2}, {30.7, 5.5}},
                    2.0, QColor(73, 182, 120));
                segments(r, {{5.5, 5.5}, {55.5, 41.5}, {6.25, 40.25}, {54.9, 6.1}, {30, 23}, {31, 24}, {29, 22}, {33, 26}, {28, 21}, {34, 27}}, 3.3,
                    QColor(255, 40, 0, 140));
            },
            16205540600086684866ULL},
        {"clipped at every edge", {53, 41}, QImage::Format_ARGB32_Premultiplied,
            [&](StrokeRasterizer& r) {
                segments(r, {{-5, -4}, {20, 3}, {60, -2}, {51.7, 20}, {58, 45}, {25, 39.6}, {-3, 44}, {1.2, 20}, {-9, -9}, {70, 50}}, 2.0,
                    QColor(250, 250, 250));
                const QPolygonF around{{-1.4, 0.3}, {52.6, 0.7}, {52.9, 40.6}, {0.2, 40.9}, {-1.4, 0.3}};
                r.strokePolyline(around.constData(), around.size(), 4.0, QColor(20, 90, 200, 180));
            },
            2356165354950803751ULL},
        {"sub-pixel, zero length and dots", {37, 29}, QImage::Format_ARGB32_Premultiplied,
            [&](StrokeRasterizer& r) {
                // Points that repeat make segments without length or direction. They fall on the
                // opacities 0, 0.5 and 1.5, so two of them are not skipped for being invisible.
                segments(r, {{5, 5}, {5, 5}, {5.3, 5.1}, {5.31, 5.12}, {9.5, 9.5}, {9.5, 9.5}, {9.6, 9.4}, {20.01, 20}, {20.02, 20.01}, {20.02, 20.01}},
                    2.0, QColor(200, 100, 50, 220));
                const QPolygonF dots{{30.5, 5.5}, {30.2, 12.7}, {0.1, 28.9}, {36.9, 0.2}, {18, 24}};
                r.drawDots(dots.constData(), dots.size(), 3.0, QColor(255, 255, 255, 230));
                r.drawDots(dots.constData(), dots.size(), 1.6, QColor(0, 0, 0, 77));
                // A single point makes a polyline without any segment; the checksum pins what
                // comes of it.
                const QPolygonF one{{12.4, 20.6}};
                r.strokePolyline(one.constData(), one.size(), 5.0, QColor(10, 250, 10, 255));
            },
            7769179785242158643ULL},
        {"wide strokes over an opaque image", {71, 53}, QImage::Format_RGB32,
            [&](StrokeRasterizer& r) {
                const QPolygonF line{{4, 6}, {66.5, 10.2}, {30.3, 48.7}, {8.8, 30.1}, {60, 49}};
                r.strokePolyline(line.constData(), line.size(), 9.0, QColor(255, 200, 0, 120));
                segments(r, {{2, 50}, {69, 2}, {35, 26}, {35.5, 26}, {10, 3}, {68, 51}, {1, 1}, {70, 30}, {40, 52}, {3, 25}}, 6.5, QColor(0, 160, 255, 255));
            },
            3529131750177989297ULL},
        {"many short trails", {160, 90}, QImage::Format_ARGB32_Premultiplied, [&](StrokeRasterizer& r) { trails(r, {160, 90}, 120, 2.0); }, 10205056143091449425ULL},
        {"many short trails, high density", {320, 180}, QImage::Format_ARGB32_Premultiplied,
            [&](StrokeRasterizer& r) { trails(r, {320, 180}, 200, 4.0); }, 5776303213593636746ULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = background(c.size, c.format);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        StrokeRasterizer rasterizer(p);
        ASSERT_TRUE(rasterizer.drawsDirectly());
        c.draw(rasterizer);
        p.end();
        // The message shows the new sum in hexadecimal, while the table above holds decimal
        // numbers.
        EXPECT_EQ(checksum(image), c.checksum) << std::hex << checksum(image);
    }
}

// A polyline blends its colour once per pixel, however often it passes over it. Painting both
// passes in turn would leave an alpha of about 192 on the middle row instead of 128.
TEST(StrokeRasterizerTest, CoversAPixelOnceWhereAStrokeMeetsItself)
{
    // Out and back along the same row: still one stroke's worth of colour, no darker edge.
    const QPolygonF outAndBack{{20, 50.5}, {180, 50.5}, {40, 50.5}};
    QImage image = transparentImage();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    StrokeRasterizer rasterizer(p);
    ASSERT_TRUE(rasterizer.drawsDirectly());
    rasterizer.strokePolyline(outAndBack.constData(), outAndBack.size(), 2.0, QColor(255, 0, 0, 128));
    p.end();
    EXPECT_EQ(qAlpha(image.pixel(100, 50)), 128);
    // The stroke is 2 wide around y = 50.5 and so reaches from 49.5 to 51.5. Row 50 is covered
    // whole, rows 49 and 51 by half, giving 64 of 128, and row 52 not at all.
    EXPECT_EQ(qAlpha(image.pixel(100, 49)), 64) << "half covered";
    EXPECT_EQ(qAlpha(image.pixel(100, 51)), 64);
    EXPECT_EQ(qAlpha(image.pixel(100, 52)), 0);
}

// Feeds in coordinates far beyond the image and one that is NaN. Converting a NaN to an integer is
// undefined in C++, so it has to be dropped before pixel positions are worked out.
TEST(StrokeRasterizerTest, IgnoresWhatLiesOutsideTheImageOrIsNoNumber)
{
    QImage image = transparentImage();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    StrokeRasterizer rasterizer(p);
    ASSERT_TRUE(rasterizer.drawsDirectly());
    const double nan = std::nan("");
    // Only the first segment meets the image. The next two touch the NaN point, and the last one
    // passes x = 100 near y = 8e8, far below it.
    const QPolygonF line{{-1e9, 80.5}, {1e9, 80.5}, {nan, 3}, {5e8, -7e8}, {-4e8, 2e9}};
    rasterizer.strokePolyline(line.constData(), line.size(), 3.0, Qt::black);
    const QPolygonF away{{-500, -500}, {-400, -300}};
    rasterizer.strokePolyline(away.constData(), away.size(), 3.0, Qt::black);
    // None of these points lies within the image, so no dot may show, although the line joining
    // the first two crosses it.
    rasterizer.drawDots(line.constData(), line.size(), 3.0, Qt::black);
    p.end();
    // The long line still crosses the whole image on its row; nothing else shows.
    EXPECT_EQ(qAlpha(image.pixel(0, 80)), 255);
    // The first and last columns are checked because cutting a very long line to the image could
    // lose coverage right at its ends.
    EXPECT_EQ(qAlpha(image.pixel(199, 80)), 255);
    EXPECT_EQ(qAlpha(image.pixel(100, 20)), 0);
    EXPECT_EQ(qAlpha(image.pixel(100, 140)), 0);
}

// Changes one painter step by step and asks after each step whether the rasterizer would draw
// directly. Each change that causes a refusal is undone before the next, so every refusal has a
// single cause.
TEST(StrokeRasterizerTest, LeavesToThePainterWhatItCannotDrawStraight)
{
    QImage image = transparentImage();
    // Builds a new rasterizer for each question, so that it sees the painter as it is at that
    // moment.
    const auto offered = [](QPainter& p) { return StrokeRasterizer(p).drawsDirectly(); };
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        EXPECT_TRUE(offered(p));
        p.rotate(20);
        p.scale(1.5, 1.5);
        EXPECT_TRUE(offered(p)) << "turned and evenly scaled";
        // Applied on top of the turn and even scale already set, so it is the uneven factor that
        // tips the answer.
        p.scale(1.0, 2.0);
        EXPECT_FALSE(offered(p)) << "stretched: circles would not stay round";
        p.resetTransform();
        p.setTransform(QTransform().shear(0.3, 0));
        EXPECT_FALSE(offered(p)) << "sheared";
        p.resetTransform();
        p.setClipRect(QRect(10, 10, 50, 50));
        EXPECT_FALSE(offered(p)) << "clipped";
        // Turns the clip off again; otherwise the next refusal could come from the clip and not
        // from the composition mode.
        p.setClipping(false);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        EXPECT_FALSE(offered(p)) << "another composition";
        // Back to the mode that is accepted, leaving the missing antialiasing as the only reason
        // below.
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setRenderHint(QPainter::Antialiasing, false);
        EXPECT_FALSE(offered(p)) << "aliased";
    }
    {
        // What it leaves to the painter, the painter draws: here, inside the clip only.
        image.fill(Qt::transparent);
        // Opened after the first painter has ended, since an image can have only one active
        // painter at a time.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipRect(QRect(0, 0, 100, 160));
        StrokeRasterizer clipped(p);
        const QPolygonF across{{10, 80.5}, {190, 80.5}};
        // The caller makes the same call whether or not the rasterizer draws directly. The line
        // runs on to x = 190, but the clip ends at 100, so the pixel at 150 must stay clear.
        clipped.strokePolyline(across.constData(), across.size(), 3.0, Qt::black);
        p.end();
        EXPECT_EQ(qAlpha(image.pixel(50, 80)), 255);
        EXPECT_EQ(qAlpha(image.pixel(150, 80)), 0);
    }
    // Left unfilled, because nothing is drawn into it or read from it.
    QImage rgb16(50, 50, QImage::Format_RGB16);
    {
        QPainter p(&rgb16);
        p.setRenderHint(QPainter::Antialiasing);
        EXPECT_FALSE(offered(p)) << "another pixel format";
    }
    // A QPicture records drawing commands instead of holding pixels, so there is no row of memory
    // to write to.
    QPicture recording;
    {
        QPainter p(&recording);
        p.setRenderHint(QPainter::Antialiasing);
        EXPECT_FALSE(offered(p)) << "no pixels at all";
    }
}

} // namespace
} // namespace qm
