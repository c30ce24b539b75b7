#include "bench/support/plate_like_pdf_generator.h"
#include "data/plates/pdf_region_renderer.h"
#include "data/plates/pdf_render_workers.h"
#include "data/plates/plate_picture_cache.h"
#include "data/plates/plate_picture_store.h"
#include "presentation/plates/pdf_page_view.h"
#include "presentation/plates/plate_page_sizes.h"
#include "presentation/plates/plate_prerenderer.h"
#include "presentation/plates/route_plate_prerenderer.h"
#include "support/plate_pdf_fixture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QThreadPool>

#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace qm {
namespace {

const QString kRenderHelper = QStringLiteral(QM_PDF_RENDER_HELPER);
const QSize kView(500, 400);

Plate prerenderPlate(const QString& id, PlateType type, const QString& path)
{
    Plate plate;
    plate.id = id;
    plate.name = id;
    plate.type = type;
    plate.pdfPath = path;
    return plate;
}

// The page sizes the view draws a letter plate at in kView.
QSize readableLetter()
{
    return *PlatePageSizes::readableSize({612, 792}, kView, 1.0);
}
QSize wholeLetter()
{
    return PlatePageSizes::wholePageSize({612, 792});
}

class PlatePrerendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatePictureCache::shared().clear();
        for (const char* name : {"diagram", "ils", "rnav", "sid"}) {
            const QString path = m_dir.filePath(QString::fromLatin1(name) + QStringLiteral(".pdf"));
            bench::writePlateLikePdf(path, 200, 30);
            m_paths << path;
        }
        // In the index's order, the diagram after the approaches.
        m_plates = {prerenderPlate("ILS", PlateType::approach, m_paths[1]), prerenderPlate("SID", PlateType::sid, m_paths[3]),
                    prerenderPlate("AD", PlateType::airportDiagram, m_paths[0]), prerenderPlate("RNAV", PlateType::approach, m_paths[2])};
    }
    void TearDown() override { PlatePictureCache::shared().clear(); }

    std::optional<QImage> held(int plate, QSize size) const
    {
        return PlatePictureCache::shared().find(PlatePictureCache::fileIdentity(m_paths[plate]), 0, size);
    }

    test::TempDir m_dir;
    QStringList m_paths;
    std::vector<Plate> m_plates;
};

// Shows a view of path and records whether each picture it shows is sharp.
struct OpenedView {
    explicit OpenedView(const QString& path, PdfRenderWorkers* workers = nullptr)
    {
        view.resize(kView);
        view.setRenderWorkers(workers);
        view.show();
        QObject::connect(&view, &PdfPageView::rendered, &view, [this] {
            if (sharpWhenShown.empty()) {
                readableAfterMs = timer.elapsed();
            }
            sharpWhenShown.push_back(view.isSharp());
        });
        timer.start();
        view.setDocument(path);
    }
    PdfPageView view;
    QElapsedTimer timer;
    std::vector<bool> sharpWhenShown;
    qint64 readableAfterMs = -1;
};

// An index of airports' plates, as the plates data source would give them; counts its reads.
struct FakePlatesIndex {
    std::map<QString, std::vector<Plate>> airports;
    std::shared_ptr<int> reads = std::make_shared<int>(0);

    static QCoro::Task<std::vector<Plate>> read(std::vector<Plate> plates, std::shared_ptr<int> reads)
    {
        ++*reads;
        co_return plates;
    }
    RoutePlatePrerenderer::PlatesFor platesFor() const
    {
        return [airports = airports, reads = reads](QString id) {
            const auto it = airports.find(id);
            return read(it == airports.end() ? std::vector<Plate>{} : it->second, reads);
        };
    }
};

} // namespace

TEST(PlatePrerendererOrderTest, DiagramsThenApproachesInTheListsOrderEachFileOnce)
{
    struct Case {
        std::vector<Plate> plates;
        QStringList expected;
    };
    const Plate noFile = [] {
        Plate plate = prerenderPlate("NOFILE", PlateType::airportDiagram, QString());
        plate.pdfPath.reset();
        return plate;
    }();
    for (const Case& c : {
             Case{{prerenderPlate("A", PlateType::approach, "a.pdf"), prerenderPlate("D", PlateType::airportDiagram, "d.pdf"),
                   prerenderPlate("B", PlateType::approach, "b.pdf")},
                  {"d.pdf", "a.pdf", "b.pdf"}},
             Case{{prerenderPlate("S", PlateType::sid, "s.pdf"), prerenderPlate("T", PlateType::star, "t.pdf"),
                   prerenderPlate("M", PlateType::minimums, "m.pdf")},
                  {}},
             Case{{noFile, prerenderPlate("A", PlateType::approach, "a.pdf"), prerenderPlate("A2", PlateType::approach, "a.pdf")},
                  {"a.pdf"}},
         }) {
        EXPECT_EQ(PlatePrerenderer::likelyFirst(c.plates), c.expected);
    }
}

// The pictures drawn ahead are the pixels the viewer's own helpers draw at that size, filed where
// the viewer looks: the diagram opened after them is readable and sharp in its first picture.
TEST_F(PlatePrerendererTest, ThePlatesDrawnAheadAreTheViewersPixelsAndTheDiagramOpensSharp)
{
    PdfRenderWorkers background(kRenderHelper, 2, nullptr, PdfRenderWorkers::Role::Background);
    PlatePrerenderer prerender(&background);
    prerender.setViewSize(kView, 1.0);
    prerender.start(m_plates);
    ASSERT_TRUE(test::waitUntil([&] { return prerender.isIdle(); }));
    EXPECT_EQ(background.liveProcesses(), 2);
    // The diagram and the first approach at the view's size and whole (the first picture kept
    // beside: the view shows it at rest), the second approach at the view's size; no SID.
    EXPECT_EQ(prerender.drawn(), 5);
    ASSERT_TRUE(held(0, wholeLetter()));
    ASSERT_TRUE(held(0, readableLetter()));
    ASSERT_TRUE(held(1, wholeLetter()));
    ASSERT_TRUE(held(2, readableLetter()));
    EXPECT_FALSE(held(2, wholeLetter()));
    EXPECT_FALSE(held(3, readableLetter()) || held(3, wholeLetter()));

    // The viewer's helpers cut a page into the same bands.
    PdfRenderWorkers viewers(kRenderHelper, 2);
    const auto direct = [&viewers](const QString& path, QSize size) {
        return test::runTask(viewers.render(path, 0, size, QRect(QPoint(0, 0), size)));
    };
    EXPECT_EQ(test::largestChannelDifference(*held(2, readableLetter()), direct(m_paths[2], readableLetter())), 0);
    EXPECT_EQ(test::largestChannelDifference(*held(0, wholeLetter()), direct(m_paths[0], wholeLetter())), 0);

    OpenedView diagram(m_paths[0]);
    ASSERT_TRUE(test::waitUntil([&] { return diagram.view.isSharp(); }));
    EXPECT_EQ(diagram.sharpWhenShown, (std::vector<bool>{true}));
    OpenedView rnav(m_paths[2]);
    ASSERT_TRUE(test::waitUntil([&] { return rnav.view.isSharp() && rnav.view.hasWholePage(); }));
    EXPECT_EQ(rnav.sharpWhenShown, (std::vector<bool>{true, true})) << "sharp from the picture ahead, then drawn whole";
}

// The plates drawn ahead in an earlier session are read back from disk, not drawn again: a
// prerenderer whose helpers cannot draw still fills the cache with the very pictures kept.
TEST_F(PlatePrerendererTest, ThePlatesDrawnAheadInAnEarlierSessionAreReadBackFromDisk)
{
    PlatePictureStore::openShared(m_dir.filePath(QStringLiteral("pictures")));
    struct Closed {
        ~Closed() { PlatePictureStore::closeShared(); }
    } closed;
    PdfRenderWorkers background(kRenderHelper, 2, nullptr, PdfRenderWorkers::Role::Background);
    PlatePrerenderer earlier(&background);
    earlier.setViewSize(kView, 1.0);
    earlier.start(m_plates);
    ASSERT_TRUE(test::waitUntil([&] { return earlier.isIdle(); }));
    EXPECT_EQ(earlier.drawn(), 5);
    const QImage diagram = *held(0, wholeLetter());
    const QImage diagramFit = *held(0, readableLetter());
    const QImage rnav = *held(2, readableLetter());
    QThreadPool::globalInstance()->waitForDone();
    // On disk as in memory: the three view-size pictures and two whole pages.
    EXPECT_EQ(QDir(m_dir.filePath(QStringLiteral("pictures"))).entryList({QStringLiteral("*.picture")}, QDir::Files).size(), 5);

    PlatePictureCache::shared().clear();
    PdfRenderWorkers broken(m_dir.filePath(QStringLiteral("no-such-helper")), 2, nullptr, PdfRenderWorkers::Role::Background);
    PlatePrerenderer later(&broken);
    later.setViewSize(kView, 1.0);
    later.start(m_plates);
    ASSERT_TRUE(test::waitUntil([&] { return later.isIdle(); }));
    EXPECT_EQ(later.drawn(), 0);
    ASSERT_TRUE(held(0, wholeLetter()));
    EXPECT_EQ(*held(0, wholeLetter()), diagram);
    ASSERT_TRUE(held(1, wholeLetter()));
    ASSERT_TRUE(held(2, readableLetter()));
    EXPECT_EQ(*held(2, readableLetter()), rnav);
    ASSERT_TRUE(held(0, readableLetter())) << "its own view-size picture, drawn exactly at rest";
    EXPECT_EQ(*held(0, readableLetter()), diagramFit);
}

// A view of another size (a banner, another window) takes a first-pass picture drawn for a size
// within the tolerance rather than drawing its own; one too far off is not taken.
TEST_F(PlatePrerendererTest, AViewTakesAFirstPictureDrawnForANearSizeButNotOneFarOff)
{
    struct Case {
        QSize drawnFor;
        bool taken;
    };
    for (const Case& c : {Case{{500, 440}, true}, Case{{500, 560}, false}}) {
        PlatePictureCache::shared().clear();
        const QSize drawn = *PlatePageSizes::readableSize({612, 792}, c.drawnFor, 1.0);
        PlatePictureCache::shared().insert(PlatePictureCache::fileIdentity(m_paths[2]), 0,
                                           PdfRegionRenderer::render(m_paths[2], 0, drawn, QRect(QPoint(0, 0), drawn)));
        OpenedView view(m_paths[2]);
        ASSERT_TRUE(test::waitUntil([&] { return !view.sharpWhenShown.empty(); }));
        EXPECT_EQ(view.view.pageImageSize(), c.taken ? drawn : readableLetter()) << c.drawnFor.height();
        ASSERT_TRUE(test::waitUntil([&] { return view.view.isSharp(); }));
    }
}

// A plate replaced on disk after it was drawn ahead (a new cycle under the same path) is drawn
// anew when opened: the picture ahead is filed under the file it was drawn from.
TEST_F(PlatePrerendererTest, APlateReplacedAfterItWasDrawnAheadIsDrawnAnew)
{
    PdfRenderWorkers background(kRenderHelper, 2, nullptr, PdfRenderWorkers::Role::Background);
    PlatePrerenderer prerender(&background);
    prerender.setViewSize(kView, 1.0);
    prerender.start({m_plates[2]});
    ASSERT_TRUE(test::waitUntil([&] { return prerender.isIdle(); }));
    ASSERT_TRUE(held(0, wholeLetter()));

    test::writeMarkedPlatePdf(m_paths[0], {{306, 396}});
    QFile file(m_paths[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60), QFileDevice::FileModificationTime);
    file.close();
    OpenedView opened(m_paths[0]);
    ASSERT_TRUE(test::waitUntil([&] { return opened.view.isSharp() && opened.view.hasWholePage(); }));
    EXPECT_EQ(opened.sharpWhenShown, (std::vector<bool>{true, true})) << "drawn anew";
    QImage frame(opened.view.size(), QImage::Format_RGB32);
    QPainter painter(&frame);
    opened.view.paintFrame(painter);
    painter.end();
    const std::optional<QPointF> mark = test::redMarkCentre(frame, frame.rect());
    ASSERT_TRUE(mark) << "the new plate's mark";
    EXPECT_NEAR(mark->x(), opened.view.pageRectOnScreen().center().x(), 2.0);
}

// A background helper that never answers or that dies loses no plate: a view opening the plate
// being drawn waits for it no longer than kAheadWaitMs and then draws it itself.
TEST_F(PlatePrerendererTest, ABackgroundHelperThatHangsOrDiesLosesNoPlate)
{
    struct Case {
        const char* name;
        QByteArray script;
    };
    for (const Case& c : {Case{"hangs", "#!/bin/sh\nexec sleep 120\n"}, Case{"dies", "#!/bin/sh\nexit 3\n"}}) {
        PlatePictureCache::shared().clear();
        const QString program = m_dir.write(QString::fromLatin1(c.name), c.script);
        ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        PdfRenderWorkers background(program, 2, nullptr, PdfRenderWorkers::Role::Background);
        PlatePrerenderer prerender(&background);
        prerender.setViewSize(kView, 1.0);
        prerender.start({m_plates[2]});
        const bool hangs = std::string(c.name) == "hangs";
        if (hangs) {
            ASSERT_TRUE(test::waitUntil([&] {
                return PlatePrerenderer::pictureUnderWay(PlatePictureCache::fileIdentity(m_paths[0]), 0, readableLetter(), 0).has_value();
            }));
        } else {
            ASSERT_TRUE(test::waitUntil([&] { return prerender.isIdle(); }));
            EXPECT_EQ(prerender.drawn(), 0);
        }
        OpenedView opened(m_paths[0]);
        ASSERT_TRUE(test::waitUntil([&] { return opened.view.isSharp(); })) << c.name;
        ASSERT_TRUE(test::waitUntil([&] { return opened.view.hasWholePage(); })) << c.name;
        EXPECT_EQ(opened.sharpWhenShown, (std::vector<bool>{true, true})) << c.name;
        if (hangs) {
            EXPECT_GE(opened.readableAfterMs, PdfPageView::kAheadWaitMs - 50) << "it waited for the picture under way";
        }
    }
}

// The list closed (the prerenderer gone) or the application closed (the workers gone) while a
// plate is being drawn ahead: nothing is left waiting and nothing touches what has gone.
TEST_F(PlatePrerendererTest, ClosingTheListOrTheApplicationWhileDrawingAheadIsClean)
{
    // Also with the pictures kept on disk, the store closed as the application quits.
    for (const auto& [workersFirst, onDisk] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        SCOPED_TRACE(onDisk ? "pictures kept on disk" : "in memory only");
        PlatePictureCache::shared().clear();
        if (onDisk) {
            // A folder of its own: nothing found there ends the picture under way at once.
            PlatePictureStore::openShared(m_dir.filePath(workersFirst ? QStringLiteral("pictures-1") : QStringLiteral("pictures-2")));
        }
        auto background = std::make_unique<PdfRenderWorkers>(kRenderHelper, 2, nullptr, PdfRenderWorkers::Role::Background);
        auto prerender = std::make_unique<PlatePrerenderer>(background.get());
        prerender->setViewSize(kView, 1.0);
        prerender->start(m_plates);
        const QString identity = PlatePictureCache::fileIdentity(m_paths[0]);
        ASSERT_TRUE(test::waitUntil([&] { return PlatePrerenderer::pictureUnderWay(identity, 0, readableLetter(), 0).has_value(); }));
        const QFuture<void> underWay = *PlatePrerenderer::pictureUnderWay(identity, 0, readableLetter(), 0);
        if (workersFirst) {
            background.reset();
            prerender.reset();
        } else {
            prerender.reset();
            background.reset();
        }
        PlatePictureStore::closeShared();
        ASSERT_TRUE(test::waitUntil([&] { return underWay.isFinished(); })) << workersFirst;
        EXPECT_FALSE(PlatePrerenderer::pictureUnderWay(identity, 0, readableLetter(), 0)) << workersFirst;
    }
}

// The route's destination and departure plates are drawn ahead without the list: the
// destination's diagram then opens sharp at once, from the cache. A changed route drops what the
// old one left waiting (only the picture under way is finished); the same airports again read
// nothing anew.
TEST_F(PlatePrerendererTest, ARoutesPlatesAreDrawnAheadAndAChangedRouteDropsTheOldQueue)
{
    FakePlatesIndex index;
    index.airports[QStringLiteral("KDST")] = {m_plates[0], m_plates[2]}; // ILS, diagram
    index.airports[QStringLiteral("KNEW")] = {prerenderPlate("NEWAD", PlateType::airportDiagram, m_paths[3])};
    PdfRenderWorkers background(kRenderHelper, 2, nullptr, PdfRenderWorkers::Role::Background);
    RoutePlatePrerenderer route(&background, index.platesFor(), nullptr);
    route.prerenderer().setViewSize(kView, 1.0);
    PlatePageSizes::noteViewSize(kView, 1.0);

    route.setRoute(QStringLiteral("kdep "), QStringLiteral("KDST"));
    ASSERT_TRUE(test::waitUntil([&] { return route.prerenderer().isIdle(); }));
    EXPECT_EQ(*index.reads, 2);
    ASSERT_TRUE(held(0, wholeLetter())) << "the destination's diagram";
    ASSERT_TRUE(held(1, wholeLetter())) << "its approach";
    route.setRoute(QStringLiteral("KDEP"), QStringLiteral("kdst"));
    EXPECT_EQ(*index.reads, 2);
    OpenedView diagram(m_paths[0]);
    ASSERT_TRUE(test::waitUntil([&] { return diagram.view.isSharp(); }));
    EXPECT_EQ(diagram.sharpWhenShown, (std::vector<bool>{true}));

    PlatePictureCache::shared().clear();
    route.setRoute(QStringLiteral("KDEP"), QStringLiteral("KDST2"));
    route.setRoute(QStringLiteral("KDEP"), QStringLiteral("KDST"));
    ASSERT_TRUE(test::waitUntil([&] { return PlatePrerenderer::pictureUnderWay(PlatePictureCache::fileIdentity(m_paths[0]), 0,
                                                                               readableLetter(), 0)
                                                 .has_value(); }));
    route.setRoute(QStringLiteral("KDEP"), QStringLiteral("KNEW"));
    ASSERT_TRUE(test::waitUntil([&] { return route.prerenderer().isIdle(); }));
    ASSERT_TRUE(held(3, wholeLetter())) << "the new destination's diagram";
    EXPECT_FALSE(held(1, readableLetter()) || held(1, wholeLetter())) << "the old destination's approach was dropped";
    EXPECT_FALSE(held(0, wholeLetter())) << "the old diagram's whole page was dropped";
}

// A list shown while a route's plates wait goes first: the route's prerenderer starts no picture
// until the list's is idle, then draws its own.
TEST_F(PlatePrerendererTest, AListShownGoesBeforeTheRoutesPlates)
{
    FakePlatesIndex index;
    index.airports[QStringLiteral("KDST")] = {prerenderPlate("AD", PlateType::airportDiagram, m_paths[3])};
    PdfRenderWorkers background(kRenderHelper, 2, nullptr, PdfRenderWorkers::Role::Background);
    PlatePrerenderer list(&background);
    list.setViewSize(kView, 1.0);
    RoutePlatePrerenderer route(&background, index.platesFor(), nullptr);
    route.prerenderer().setViewSize(kView, 1.0);
    PlatePageSizes::noteViewSize(kView, 1.0);
    bool routeDrewFirst = true;
    QObject::connect(&list, &PlatePrerenderer::idle, &list, [&] { routeDrewFirst = held(3, readableLetter()) || held(3, wholeLetter()); });
    list.start({m_plates[3]});
    route.setRoute(QString(), QStringLiteral("KDST"));
    ASSERT_TRUE(test::waitUntil([&] { return list.isIdle() && route.prerenderer().isIdle(); }));
    EXPECT_FALSE(routeDrewFirst);
    EXPECT_TRUE(held(2, wholeLetter())) << "the list's plate";
    EXPECT_TRUE(held(3, wholeLetter())) << "then the route's";
}

// The application closed while a route's plate is being drawn (the map and its prerenderer gone,
// the workers before or after): nothing is left waiting and nothing touches what has gone.
TEST_F(PlatePrerendererTest, ClosingTheApplicationWhileARoutesPlatesAreDrawnIsClean)
{
    for (const bool workersFirst : {false, true}) {
        PlatePictureCache::shared().clear();
        FakePlatesIndex index;
        index.airports[QStringLiteral("KDST")] = {m_plates[2], m_plates[0]};
        auto background = std::make_unique<PdfRenderWorkers>(kRenderHelper, 2, nullptr, PdfRenderWorkers::Role::Background);
        auto route = std::make_unique<RoutePlatePrerenderer>(background.get(), index.platesFor(), nullptr);
        route->prerenderer().setViewSize(kView, 1.0);
        PlatePageSizes::noteViewSize(kView, 1.0);
        route->setRoute(QStringLiteral("KDEP"), QStringLiteral("KDST"));
        const QString identity = PlatePictureCache::fileIdentity(m_paths[0]);
        ASSERT_TRUE(test::waitUntil([&] { return PlatePrerenderer::pictureUnderWay(identity, 0, readableLetter(), 0).has_value(); }));
        const QFuture<void> underWay = *PlatePrerenderer::pictureUnderWay(identity, 0, readableLetter(), 0);
        if (workersFirst) {
            background.reset();
            route.reset();
        } else {
            route.reset();
            background.reset();
        }
        ASSERT_TRUE(test::waitUntil([&] { return underWay.isFinished(); })) << workersFirst;
        EXPECT_FALSE(PlatePrerenderer::pictureUnderWay(identity, 0, readableLetter(), 0)) << workersFirst;
    }
}

} // namespace qm
