#include "bench/support/plate_like_pdf_generator.h"
#include "data/plates/pdf_render_workers.h"
#include "data/plates/plate_picture_cache.h"
#include "data/plates/plate_picture_store.h"
#include "presentation/plates/pdf_page_view.h"
#include "support/plate_pdf_fixture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QPainter>

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace qm {
namespace {

QImage pdfViewFrame(const PdfPageView& view)
{
    QImage frame(view.size(), QImage::Format_RGB32);
    QPainter painter(&frame);
    view.paintFrame(painter);
    return frame;
}

// A 500x400 view of the plate at path, shown and waited for until it is sharp and its whole page
// (the zoom's) is there; whether it was sharp as each picture came goes into sharpWhenShown.
std::unique_ptr<PdfPageView> openUntilSharp(const QString& path, std::vector<bool>& sharpWhenShown)
{
    auto view = std::make_unique<PdfPageView>();
    view->resize(500, 400);
    view->show();
    QObject::connect(view.get(), &PdfPageView::rendered, view.get(), [&sharpWhenShown, v = view.get()] {
        sharpWhenShown.push_back(v->isSharp());
    });
    view->setDocument(path);
    EXPECT_TRUE(test::waitUntil([&] { return view->isSharp() && view->hasWholePage(); }));
    return view;
}

// Replaces the plate at path by one marked at the page's centre, newer on disk: the view
// opened next is not sharp at once (drawn anew) and shows the new mark where it belongs.
template <typename Open>
void expectAReplacedPlateIsDrawnAnew(const QString& path, const Open& open)
{
    test::writeMarkedPlatePdf(path, {{306, 396}});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60), QFileDevice::FileModificationTime);
    file.close();
    std::vector<bool> replacedShown;
    const auto replaced = open(replacedShown);
    EXPECT_EQ(replacedShown, (std::vector<bool>{true, true})) << "drawn anew";
    const QImage frame = pdfViewFrame(*replaced);
    const std::optional<QPointF> mark = test::redMarkCentre(frame, frame.rect());
    ASSERT_TRUE(mark) << "the new plate's mark";
    EXPECT_NEAR(mark->x(), replaced->pageRectOnScreen().center().x(), 2.0);
    EXPECT_NEAR(mark->y(), replaced->pageRectOnScreen().center().y(), 2.0);
}

} // namespace

TEST(PdfPageViewTest, ThroughTheHelpersTheViewShowsWhatItShowsDrawingInProcessAtRestAndZoomed)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("plate.pdf"));
    bench::writePlateLikePdf(path, 300, 40);
    PdfRenderWorkers workers(QStringLiteral(QM_PDF_RENDER_HELPER), 3);
    PdfPageView helped;
    helped.setRenderWorkers(&workers);
    PdfPageView alone;
    for (PdfPageView* view : {&helped, &alone}) {
        view->resize(640, 480);
        view->setDocument(path);
        view->show();
    }
    ASSERT_TRUE(test::waitUntil([&] { return helped.isSharp() && alone.isSharp(); }));
    EXPECT_EQ(workers.liveProcesses(), 3);
    EXPECT_GE(test::largestChannelDifference(pdfViewFrame(helped), pdfViewFrame(alone)), 0);
    EXPECT_LE(test::largestChannelDifference(pdfViewFrame(helped), pdfViewFrame(alone)), test::kPdfEngineRounding) << "at rest";
    for (PdfPageView* view : {&helped, &alone}) {
        view->zoomAbout(3.0, QPointF(400, 300));
    }
    ASSERT_TRUE(test::waitUntil([&] { return helped.isSharp() && alone.isSharp(); }));
    EXPECT_GE(test::largestChannelDifference(pdfViewFrame(helped), pdfViewFrame(alone)), 0);
    EXPECT_LE(test::largestChannelDifference(pdfViewFrame(helped), pdfViewFrame(alone)), test::kPdfEngineRounding) << "zoomed";
}

TEST(PdfPageViewTest, TwoFilesHandedOverInQuickSuccessionShowTheLast)
{
    test::TempDir dir;
    const QString first = dir.filePath(QStringLiteral("first.pdf"));
    const QString last = dir.filePath(QStringLiteral("last.pdf"));
    bench::writePlateLikePdf(first, 300, 40);
    test::writeMarkedPlatePdf(last, {{200, 300}}, QSizeF(612, 792));
    PdfRenderWorkers workers(QStringLiteral(QM_PDF_RENDER_HELPER), 2);
    PdfPageView quick;
    quick.setRenderWorkers(&workers);
    PdfPageView plain;
    for (PdfPageView* view : {&quick, &plain}) {
        view->resize(500, 500);
        view->show();
    }
    quick.setDocument(first);
    quick.setDocument(last);
    plain.setDocument(last);
    ASSERT_TRUE(test::waitUntil([&] { return quick.hasPageImage() && plain.hasPageImage(); }));
    EXPECT_EQ(quick.path(), last);
    // A late answer for the first file must not replace the last one's page.
    QElapsedTimer settle;
    settle.start();
    test::waitUntil([&settle] { return settle.elapsed() > 1500; }, 2000);
    EXPECT_GE(test::largestChannelDifference(pdfViewFrame(quick), pdfViewFrame(plain)), 0);
    EXPECT_LE(test::largestChannelDifference(pdfViewFrame(quick), pdfViewFrame(plain)), test::kPdfEngineRounding);
}

// A plate is drawn first at the view's own pixels, which is sharp at rest, and then at the
// whole-page size the zoom's frames are drawn from. At rest the view shows the very pixels of a
// direct render at the page's size on screen, before and after the whole page came; zoomed, those
// of a direct render of the part shown at the zoomed scale.
TEST(PdfPageViewTest, AtRestAndZoomedTheViewShowsADirectRenderAtTheScaleShown)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("plate.pdf"));
    bench::writePlateLikePdf(path, 300, 40);
    PdfPageView view;
    view.resize(500, 400);
    view.show();
    std::vector<QSize> shown;
    std::vector<bool> sharpWhenShown;
    QImage firstFrame;
    QObject::connect(&view, &PdfPageView::rendered, &view, [&] {
        shown.push_back(view.pageImageSize());
        sharpWhenShown.push_back(view.isSharp());
        if (firstFrame.isNull()) {
            firstFrame = pdfViewFrame(view);
        }
    });
    view.setDocument(path);
    ASSERT_TRUE(test::waitUntil([&] { return view.hasWholePage(); }));
    ASSERT_EQ(shown.size(), 2u);
    const qreal ratio = view.devicePixelRatioF();
    EXPECT_EQ(shown[0].height(), static_cast<int>(std::lround(400 * ratio))) << "fitted to the view's height";
    EXPECT_EQ(std::max(shown[1].width(), shown[1].height()), PdfPageView::kBaseLongSide);
    EXPECT_EQ(sharpWhenShown, (std::vector<bool>{true, true}));
    // The page drawn at that size, on its pixels.
    const QRectF page = view.pageRectOnScreen();
    QImage fit = PdfPageView::renderRegion(path, 0, shown[0], QRect(QPoint(0, 0), shown[0]));
    fit.setDevicePixelRatio(ratio);
    QImage expected = firstFrame;
    {
        QPainter painter(&expected);
        painter.drawImage(page.topLeft(), fit);
    }
    EXPECT_EQ(test::largestChannelDifference(firstFrame, expected), 0) << "at rest";
    EXPECT_EQ(test::largestChannelDifference(pdfViewFrame(view), firstFrame), 0) << "at rest, the whole page there";

    for (const double zoom : {2.0, 8.0}) {
        view.zoomAbout(zoom, QPointF(180, 150));
        ASSERT_TRUE(test::waitUntil([&] { return view.isSharp(); })) << zoom;
        const QRectF zoomed = view.pageRectOnScreen();
        const QRect shownPart = zoomed.intersected(QRectF(view.rect())).toAlignedRect();
        const QSize full(int(std::lround(zoomed.width() * ratio)), int(std::lround(zoomed.height() * ratio)));
        const QRect clip(((QPointF(shownPart.topLeft()) - zoomed.topLeft()) * ratio).toPoint(), shownPart.size() * ratio);
        const QImage direct = PdfPageView::renderRegion(path, 0, full, clip);
        const QImage frame = pdfViewFrame(view).copy(shownPart);
        ASSERT_EQ(frame.size(), direct.size()) << zoom;
        EXPECT_LE(test::largestChannelDifference(frame, direct), test::kPdfEngineRounding) << zoom;
        view.resetView();
    }
}

// At night every pixel of the page is inverted and veiled, to its last row and column, at rest
// and zoomed: no white is left, even where the fitted page's corner falls between pixels.
TEST(PdfPageViewTest, AtNightNoWhiteOfThePageIsLeft)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("plate.pdf"));
    // Fitted to 500 x 401, the page is 357.5 high at 21.75 from the top.
    test::writeMarkedPlatePdf(path, {{500, 357}}, QSizeF(1000, 715));
    PdfPageView view;
    view.resize(500, 401);
    view.show();
    view.setNightView(true);
    view.setDocument(path);
    for (const double zoom : {1.0, 2.0}) {
        if (zoom > 1.0) {
            view.zoomAbout(zoom, QPointF(180, 150));
        }
        ASSERT_TRUE(test::waitUntil([&] { return view.isSharp(); })) << zoom;
        const QImage frame = pdfViewFrame(view);
        int brightest = 0;
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                const QRgb pixel = frame.pixel(x, y);
                brightest = std::max({brightest, qRed(pixel), qGreen(pixel), qBlue(pixel)});
            }
        }
        EXPECT_LE(brightest, 255 - PdfPageView::kNightVeilAlpha + 1) << zoom;
    }
}

// A plate opened again is shown sharp at once from the picture of its last opening (no first
// pass at the view's size); one replaced under the same path by a new cycle's is drawn anew.
TEST(PdfPageViewTest, APlateOpenedAgainIsSharpAtOnceAndOneReplacedUnderTheSamePathIsDrawnAnew)
{
    PlatePictureCache::shared().clear();
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("plate.pdf"));
    bench::writePlateLikePdf(path, 300, 40);
    const auto open = [&path](std::vector<bool>& sharpWhenShown) {
        return openUntilSharp(path, sharpWhenShown);
    };
    std::vector<bool> firstShown;
    QImage firstFrame;
    {
        const auto first = open(firstShown);
        firstFrame = pdfViewFrame(*first);
    }
    EXPECT_EQ(firstShown, (std::vector<bool>{true, true}));
    std::vector<bool> againShown;
    const auto again = open(againShown);
    EXPECT_EQ(againShown, (std::vector<bool>{true})) << "the picture kept from the last opening";
    EXPECT_EQ(test::largestChannelDifference(pdfViewFrame(*again), firstFrame), 0);
    EXPECT_FALSE(test::redMarkCentre(firstFrame, firstFrame.rect()));

    expectAReplacedPlateIsDrawnAnew(path, open);
}

// A plate drawn in an earlier session (the pictures in memory gone) is shown sharp at once from
// the pictures kept on disk, the very pixels of a direct render; one whose kept pictures are
// damaged, or that was replaced under the same path, is drawn anew.
TEST(PdfPageViewTest, APlateDrawnInAnEarlierSessionIsSharpAtOnceFromDiskUnlessItsPicturesAreDamagedOrItWasReplaced)
{
    PlatePictureCache::shared().clear();
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("plate.pdf"));
    bench::writePlateLikePdf(path, 300, 40);
    PlatePictureStore::openShared(dir.filePath(QStringLiteral("pictures")));
    struct Closed {
        ~Closed() { PlatePictureStore::closeShared(); }
    } closed;
    const QDir pictures(dir.filePath(QStringLiteral("pictures")));
    const auto kept = [&pictures] { return pictures.entryList({QStringLiteral("*.picture")}, QDir::Files); };
    const auto open = [&path](std::vector<bool>& sharpWhenShown) {
        // A new session: nothing in memory.
        PlatePictureCache::shared().clear();
        return openUntilSharp(path, sharpWhenShown);
    };
    std::vector<bool> firstShown;
    QImage firstFrame = pdfViewFrame(*open(firstShown));
    EXPECT_EQ(firstShown, (std::vector<bool>{true, true}));
    const QSize whole = PlatePageSizes::wholePageSize({612, 792});
    const auto wholeKept = [&] {
        return PlatePictureStore::findFirst(*PlatePictureStore::shared(), path, 0, {{whole, 0.0}});
    };
    // The whole page and, beside it, the view-size picture shown at rest, as in memory.
    ASSERT_TRUE(test::waitUntil([&] { return kept().size() == 2 && wholeKept().image; }));
    const PlatePictureStore::Found found = wholeKept();
    ASSERT_TRUE(found.image);
    EXPECT_EQ(*found.image, PdfPageView::renderRegion(path, 0, whole, QRect(QPoint(0, 0), whole))) << "the pixels of a direct render";

    std::vector<bool> againShown;
    EXPECT_EQ(test::largestChannelDifference(pdfViewFrame(*open(againShown)), firstFrame), 0);
    EXPECT_EQ(againShown, (std::vector<bool>{true})) << "from disk";

    for (const QString& name : kept()) {
        QFile file(pictures.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.resize(file.size() / 2);
    }
    std::vector<bool> damagedShown;
    EXPECT_EQ(test::largestChannelDifference(pdfViewFrame(*open(damagedShown)), firstFrame), 0);
    EXPECT_EQ(damagedShown, (std::vector<bool>{true, true})) << "drawn anew";
    ASSERT_TRUE(test::waitUntil([&] { return kept().size() == 2 && wholeKept().image; })) << "and kept anew";

    expectAReplacedPlateIsDrawnAnew(path, open);
}

} // namespace qm
