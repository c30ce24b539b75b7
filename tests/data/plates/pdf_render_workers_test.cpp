/*
 * Draws parts of a PDF page through helper processes and compares the pixels with a render made in
 * this process by PdfRegionRenderer. The fixture's tests share one pattern: build workers for a
 * program and a process count, drive the coroutine from render() to its end, then look at the
 * picture or the error and at how many helpers still live. Program paths that are missing, end at
 * once or hang take the place of the real helper to reach the fallback paths. The last two tests
 * start no process: they feed request frames to the helper's loop through in-memory buffers and
 * take its replies apart.
 */
#include "bench/support/plate_like_pdf_generator.h"
#include "data/plates/pdf_region_renderer.h"
#include "data/plates/pdf_render_helper.h"
#include "data/plates/pdf_render_workers.h"
#include "support/plate_pdf_fixture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

#include <stdexcept>

#ifdef Q_OS_LINUX
#include <sched.h>
#endif

namespace qm {
namespace {

// QStringLiteral builds its string at compile time, so the macro has to expand to a string
// literal, not to an expression.
const QString kRenderHelper = QStringLiteral(QM_PDF_RENDER_HELPER);

// Runs the task to its end and gives the message of the std::runtime_error it threw, or nullopt
// when it threw none, so a test can compare the very text.
std::optional<std::string> renderFailure(QCoro::Task<QImage>&& task)
{
    const std::optional<std::runtime_error> error = test::exceptionOf<std::runtime_error>(std::move(task));
    // The text is copied into a std::string because what() points into the error, which is
    // destroyed on return.
    return error ? std::optional<std::string>(error->what()) : std::nullopt;
}

// GoogleTest builds a new fixture object for each test, and SetUp writes the plate again, so a
// test may overwrite or replace the file at m_path without touching the next one.
class PdfRenderWorkersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = m_dir.filePath(QStringLiteral("plate.pdf"));
        bench::writePlateLikePdf(m_path, 400, 60);
    }

    test::TempDir m_dir;
    QString m_path;
};

#ifdef Q_OS_LINUX
// How many children of this process have that scheduling policy: field 41 of a process's stat.
int childrenScheduledAs(int policy)
{
    int children = 0;
    for (const QFileInfo& entry : QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(entry.filePath() + QStringLiteral("/stat"));
        // Folders of /proc that are not processes, and processes that ended since the listing,
        // have no stat to open and are passed over.
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray text = stat.readAll();
        // The second field is the command name in parentheses, which may itself hold spaces or a
        // closing parenthesis, so the split starts after the last one. Adding 2 skips that
        // parenthesis and the space, which makes index 0 field 3: field 4 is at index 1 and field
        // 41 at index 38.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        // Fields from the state on: ppid is the 4th of the stat, the policy the 41st.
        if (fields.size() > 38 && fields[1].toLongLong() == QCoreApplication::applicationPid() && fields[38].toInt() == policy) {
            ++children;
        }
    }
    return children;
}
#endif

} // namespace

TEST(PdfRenderWorkersCountTest, OneHelperPerCoreBeyondTheUisTwoOnTwoCoresNoneOnOne)
{
    struct Case {
        int cores;
        int helpers;
        int background;
    };
    // In the foreground the count is the cores less one, but two on two cores and at most eight: 4
    // gives 3, while 9 and 64 both give 8. In the background it stops at four, and one core still
    // gets one helper, since background work has no in-process render to fall back on.
    for (const Case& c : {Case{1, 0, 1}, Case{2, 2, 2}, Case{3, 2, 2}, Case{4, 3, 3}, Case{9, 8, 4}, Case{64, 8, 4}}) {
        EXPECT_EQ(PdfRenderWorkers::processesFor(c.cores), c.helpers) << c.cores;
        EXPECT_EQ(PdfRenderWorkers::backgroundProcessesFor(c.cores), c.background) << c.cores;
    }
    // The count is given directly here, so this checks the workers' own rule: asked for a single
    // helper without the background role, warmUp() starts none.
    PdfRenderWorkers one(kRenderHelper, 1);
    one.warmUp();
    EXPECT_EQ(one.liveProcesses(), 0) << "one helper would only add a hand-over to an in-process render";
}

TEST_F(PdfRenderWorkersTest, BandsDrawnByTheHelpersMatchOneRenderInProcess)
{
    PdfRenderWorkers workers(kRenderHelper, 4);
    struct Case {
        QSize full;
        QRect clip;
    };
    // The whole page, a zoomed part as the viewer asks for after a zoom, and odd sizes whose
    // bands do not divide evenly.
    for (const Case& c : {Case{{1224, 1584}, {0, 0, 1224, 1584}}, Case{{4896, 6336}, {1700, 2300, 1411, 877}},
                          Case{{1001, 1297}, {3, 5, 997, 1291}}}) {
        const QImage banded = test::runTask(workers.render(m_path, 0, c.full, c.clip));
        // Without this count the comparison would prove little, because a render that fell back to
        // this process would match as well.
        EXPECT_EQ(workers.liveProcesses(), 4);
        const QImage whole = PdfRegionRenderer::render(m_path, 0, c.full, c.clip);
        EXPECT_EQ(banded.format(), QImage::Format_RGB32);
        const int difference = test::largestChannelDifference(banded, whole);
        // The lower bound matters too: a negative result would slip through the upper one
        // unnoticed.
        EXPECT_GE(difference, 0) << c.full.width();
        EXPECT_LE(difference, test::kPdfEngineRounding) << c.full.width() << " " << c.clip.y();
    }
}

// A canvas serves the renders that follow one another and is let go once they pause, so the
// memory of a viewer's largest part is not held for the rest of the session.
TEST_F(PdfRenderWorkersTest, CanvasesServeTheNextRendersAndAreLetGoWhenTheRendersPause)
{
    PdfRenderWorkers workers(kRenderHelper, 3);
    // The limit has to outlast the gap between the first two renders, so that the second still
    // finds the canvas, and stay well below the 5000 ms waited for its release.
    workers.setCanvasIdleLimit(std::chrono::milliseconds(200));
    const QSize full(1224, 1584);
    const QRect clip(0, 0, 1224, 1584);
    // An RGB32 pixel takes 4 bytes, so the part needs 1224 * 4 * 1584 = 7,755,264 bytes. The cast
    // comes first so that the whole product is computed in 64 bits.
    const qint64 partBytes = qint64(clip.width()) * 4 * clip.height();
    test::runTask(workers.render(m_path, 0, full, clip));
    ASSERT_EQ(workers.liveProcesses(), 3);
    EXPECT_EQ(workers.canvasBytes(), partBytes);
    // 800 rows need only 3,916,800 bytes. The total staying at the larger figure shows that the
    // first canvas was taken again, neither replaced by a smaller one nor joined by a second.
    test::runTask(workers.render(m_path, 0, full, QRect(0, 0, 1224, 800)));
    EXPECT_EQ(workers.canvasBytes(), partBytes) << "the next render takes the same canvas";
    EXPECT_TRUE(test::waitUntil([&] { return workers.canvasBytes() == 0; }, 5000));
    // With the canvas gone, this render has to set up a new one and still give the right pixels.
    const QImage again = test::runTask(workers.render(m_path, 0, full, clip));
    EXPECT_LE(test::largestChannelDifference(again, PdfRegionRenderer::render(m_path, 0, full, clip)), test::kPdfEngineRounding);
}

TEST_F(PdfRenderWorkersTest, WithoutHelpersOrWhenOneStopsThePartIsDrawnInProcess)
{
    const QSize full(1224, 1584);
    const QRect clip(0, 0, 1224, 1584);
    const QImage expected = PdfRegionRenderer::render(m_path, 0, full, clip);
    struct Case {
        const char* what;
        QString program;
    };
    // A program that is not there, and one that ends at once without answering.
    for (const Case& c : {Case{"missing", m_dir.filePath(QStringLiteral("no-such-helper"))}, Case{"stops", QStringLiteral("/bin/true")}}) {
        // Not every system has /bin/true, and without it this case would only repeat the missing
        // one. The "missing" case is let through, as its program is meant not to exist.
        if (!QFile::exists(c.program) && QString::fromLatin1(c.what) == QStringLiteral("stops")) {
            continue;
        }
        PdfRenderWorkers workers(c.program, 3);
        // The second round shows that the same workers go on drawing after their helpers have
        // failed once.
        for (int round = 0; round < 2; ++round) {
            const QImage image = test::runTask(workers.render(m_path, 0, full, clip));
            EXPECT_GE(test::largestChannelDifference(image, expected), 0) << c.what;
            EXPECT_LE(test::largestChannelDifference(image, expected), test::kPdfEngineRounding) << c.what << " round " << round;
        }
        EXPECT_EQ(workers.liveProcesses(), 0) << c.what;
    }
}

// Background helpers run at the system's idle priority; one is enough to draw, and what they
// cannot draw is not drawn in process, where it would hold the engine the viewer opens its plate
// with.
TEST_F(PdfRenderWorkersTest, BackgroundHelpersDrawAtIdlePriorityAndNeverInProcess)
{
    const QSize full(612, 792);
    const QRect clip(0, 0, 612, 792);
    // The background role starts a process even for a count of one, where the foreground role
    // would start none. The object stays in scope so that its helper is still alive when the
    // scheduling policies are counted.
    PdfRenderWorkers one(kRenderHelper, 1, nullptr, PdfRenderWorkers::Role::Background);
    const QImage image = test::runTask(one.render(m_path, 0, full, clip));
    EXPECT_EQ(one.liveProcesses(), 1);
    EXPECT_LE(test::largestChannelDifference(image, PdfRegionRenderer::render(m_path, 0, full, clip)), test::kPdfEngineRounding);
#ifdef Q_OS_LINUX
    // The helper is this process's only child.
    EXPECT_EQ(childrenScheduledAs(SCHED_IDLE), 1);
#endif
    // No check for /bin/true is needed here: if it is absent, it fails to start like the other
    // program, and the outcome expected is the same error.
    for (const QString& program : {m_dir.filePath(QStringLiteral("no-such-helper")), QStringLiteral("/bin/true")}) {
        PdfRenderWorkers background(program, 2, nullptr, PdfRenderWorkers::Role::Background);
        EXPECT_TRUE(renderFailure(background.render(m_path, 0, full, clip)).has_value()) << program.toStdString();
        EXPECT_EQ(background.liveProcesses(), 0) << program.toStdString();
    }
}

// A render a pilot waits for is hurried: the background helpers draw at normal priority until the
// renders under way end, then go back to idle priority; the render is the one drawn unhurried.
TEST_F(PdfRenderWorkersTest, HurriedBackgroundHelpersDrawAtNormalPriorityUntilTheirRendersEnd)
{
    const QSize full(1854, 2400);
    const QRect clip(QPoint(0, 0), full);
    PdfRenderWorkers background(kRenderHelper, 2, nullptr, PdfRenderWorkers::Role::Background);
    // This render gives the picture to compare with and leaves both helpers running, so the
    // hurry() that follows finds live helpers but no render.
    const QImage unhurried = test::runTask(background.render(m_path, 0, full, clip));
    background.hurry();
    EXPECT_FALSE(background.isHurried()) << "nothing under way";
    // A QCoro task starts running when it is called, not when it is awaited, so the render is
    // already under way when hurry() comes. The task is kept and only driven to its end further
    // down.
    auto rendering = background.render(m_path, 0, full, clip);
    background.hurry();
    if (!background.isHurried()) {
        GTEST_SKIP() << "the system does not let a process raise its helpers' priority";
    }
#ifdef Q_OS_LINUX
    // Counted before the task is driven on, as the helpers drop back to idle priority once the
    // render ends.
    EXPECT_EQ(childrenScheduledAs(SCHED_OTHER), 2);
#endif
    const QImage hurried = test::runTask(std::move(rendering));
    EXPECT_FALSE(background.isHurried());
#ifdef Q_OS_LINUX
    EXPECT_EQ(childrenScheduledAs(SCHED_IDLE), 2);
#endif
    // Exact equality rather than the rounding tolerance: both pictures come from the same two
    // helpers with the same request, and priority must not change a pixel.
    EXPECT_EQ(hurried, unhurried);
}

TEST_F(PdfRenderWorkersTest, AFileReplacedUnderTheSamePathIsDrawnAnewAndAnUnreadableOneFailsAsInProcess)
{
    PdfRenderWorkers workers(kRenderHelper, 2);
    const QSize full(612, 792);
    const QRect clip(0, 0, 612, 792);
    // Makes the helpers read the first plate, so that anything they keep of it would show up in
    // the second render.
    const QImage first = test::runTask(workers.render(m_path, 0, full, clip));
    test::writeMarkedPlatePdf(m_path, {{100, 100}});
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The rewrite may fall within the same clock tick as the first write, so the time is moved 60
    // seconds ahead to make the two files differ by it for certain. ReadWrite opens the file
    // without emptying it, which WriteOnly would do.
    file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60), QFileDevice::FileModificationTime);
    file.close();
    const QImage second = test::runTask(workers.render(m_path, 0, full, clip));
    // A large difference rules out the old plate; the comparison after it shows that the picture
    // is the new one.
    EXPECT_GT(test::largestChannelDifference(first, second), 100);
    const int difference = test::largestChannelDifference(second, PdfRegionRenderer::render(m_path, 0, full, clip));
    EXPECT_GE(difference, 0);
    EXPECT_LE(difference, test::kPdfEngineRounding);

    const QString garbage = m_dir.filePath(QStringLiteral("garbage.pdf"));
    QFile bad(garbage);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("%PDF-1.4 this is not a page");
    bad.close();
    for (const QString& path : {garbage, m_dir.filePath(QStringLiteral("gone.pdf"))}) {
        EXPECT_EQ(renderFailure(workers.render(path, 0, full, clip)), std::optional<std::string>("the file cannot be read"));
    }
    // This file does open, so the message is about the page and differs from the one for
    // unreadable files.
    EXPECT_EQ(renderFailure(workers.render(m_path, 5, full, clip)), std::optional<std::string>("the page could not be drawn"));
    EXPECT_EQ(workers.liveProcesses(), 2) << "a failed render leaves the helpers running";
}

// Of several scripts started together, mkdir succeeds for just one, and the folder stays, so a
// helper started later gets stuck too. Using exec keeps the process the workers started, so
// stopping it stops the sleep itself and leaves no child behind.
TEST_F(PdfRenderWorkersTest, AHelperThatDoesNotAnswerInTimeIsStoppedAndItsBandsAreDrawnInProcess)
{
    // The first helper to start is the real one; the others read nothing and never answer.
    const QString program = m_dir.write(QStringLiteral("half-stuck-helper"),
                                        QStringLiteral("#!/bin/sh\nif mkdir '%1' 2>/dev/null; then exec '%2'; fi\nexec sleep 120\n")
                                            .arg(m_dir.filePath(QStringLiteral("first")), kRenderHelper)
                                            .toUtf8());
    // Without the execute permission the script could not start, and the test would check the
    // missing program instead of the stuck one.
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QSize full(1224, 1584);
    const QRect clip(0, 0, 1224, 1584);
    const QImage expected = PdfRegionRenderer::render(m_path, 0, full, clip);
    PdfRenderWorkers workers(program, 3);
    workers.setBandTimeLimit(std::chrono::milliseconds(3000));
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < 2; ++round) {
        const QImage image = test::runTask(workers.render(m_path, 0, full, clip));
        EXPECT_GE(test::largestChannelDifference(image, expected), 0) << "round " << round;
        EXPECT_LE(test::largestChannelDifference(image, expected), test::kPdfEngineRounding) << "round " << round;
        EXPECT_EQ(workers.liveProcesses(), 1) << "round " << round;
    }
    // A stuck helper sleeps for 120 seconds, so a render that waited for even one to end would go
    // past 60, while the 3-second limit leaves ample room for two rounds.
    EXPECT_LT(timer.elapsed(), 60'000) << "the stuck helpers' bands waited for them to end";
}

// A renderer keeps its file open between renders, and opens it again when another file has
// taken its path; a file that has gone is not drawn from what was read of it.
TEST_F(PdfRenderWorkersTest, ARendererKeepingItsFileOpenDrawsAFileReplacedUnderItsPathAnew)
{
    const QSize full(612, 792);
    const QRect clip(0, 0, 612, 792);
    PdfRegionRenderer renderer;
    const QImage first = renderer.draw(m_path, 0, full, clip);
    // No tolerance is allowed here: both pictures are drawn in this process from the same file and
    // clip, so a kept renderer must match a fresh one exactly.
    EXPECT_EQ(test::largestChannelDifference(first, PdfRegionRenderer::render(m_path, 0, full, clip)), 0);
    EXPECT_EQ(test::largestChannelDifference(renderer.draw(m_path, 0, full, QRect(0, 0, 300, 200)),
                                             PdfRegionRenderer::render(m_path, 0, full, QRect(0, 0, 300, 200))),
              0)
        << "a second part of the same file";
    test::writeMarkedPlatePdf(m_path, {{100, 100}});
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60), QFileDevice::FileModificationTime);
    file.close();
    const QImage second = renderer.draw(m_path, 0, full, clip);
    EXPECT_EQ(test::largestChannelDifference(second, PdfRegionRenderer::render(m_path, 0, full, clip)), 0);
    EXPECT_TRUE(test::redMarkCentre(second, second.rect()));
    ASSERT_TRUE(QFile::remove(m_path));
    // On Linux a removed file can still be read through a handle opened earlier, so success here
    // would mean that the path was not looked at again.
    EXPECT_THROW(renderer.draw(m_path, 0, full, clip), std::runtime_error);
    EXPECT_THROW(renderer.draw(m_path, 0, full, clip), std::runtime_error) << "nor the time after";
}

TEST(PdfRenderHelperTest, APartIsDrawnInTheCanvasNamedOrItsRowsComeInTheReplyWhenTheCanvasCannotTakeIt)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("plate.pdf"));
    test::writeMarkedPlatePdf(path, {{100, 100}});
    const QSize full(612, 792);
    const QRect part(10, 650, 300, 80);
    const QImage expected = PdfRegionRenderer::render(path, 0, full, part);
    // A canvas wider than the part, the part starting a few rows down: what is around it stays.
    constexpr qint64 kStride = 320 * 4;
    constexpr qint64 kOffset = 7 * kStride;
    // A row of the part takes 300 * 4 = 1200 of the 1280 bytes in a stride, leaving 80 of padding.
    // The part starts at 7 * 1280 = 8960, and 80 strides more make 111,360 bytes.
    const qint64 canvasBytes = kOffset + kStride * part.height();
    // The filler byte makes a write outside the part's pixels visible in the checks at the end.
    const QString canvasPath = dir.write(QStringLiteral("canvas"), QByteArray(canvasBytes, '\xAB'));
    // One byte short of the part's last row (which needs no padding after it).
    const QString smallCanvas = dir.write(QStringLiteral("small"), QByteArray(canvasBytes - kStride + part.width() * 4 - 1, '\xAB'));
    struct Case {
        const char* what;
        QString canvas;
        qint64 stride;
        bool inCanvas;
    };
    // Three of the canvases must be refused: one does not exist, one has 111,279 bytes where the
    // last pixel ends at 111,280, and one has a stride of 4 * 299 = 1196 bytes, less than the 1200
    // a row fills, so rows would run into one another.
    for (const Case& c : {Case{"fits", canvasPath, kStride, true}, Case{"missing", dir.filePath(QStringLiteral("none")), kStride, false},
                          Case{"too small", smallCanvas, kStride, false}, Case{"rows overlap", canvasPath, 4 * 299, false}}) {
        QByteArray requests = PdfRenderHelper::requestFrame({5, path, 0, full, part, c.canvas, kOffset, c.stride});
        // A second request for a file that is gone shows that the loop goes on after the first
        // answer, and that a failure is never reported as drawn in the canvas, even when the
        // canvas would fit.
        requests += PdfRenderHelper::requestFrame({6, dir.filePath(QStringLiteral("gone.pdf")), 0, full, part, c.canvas, kOffset, c.stride});
        QBuffer in(&requests);
        in.open(QIODevice::ReadOnly);
        QByteArray answers;
        QBuffer out(&answers);
        out.open(QIODevice::WriteOnly);
        EXPECT_EQ(PdfRenderHelper::serve(in, out), 0) << c.what;
        // takeReply removes the frame it reads from the front of the buffer, so the next call on
        // the same buffer gives the answer to the second request.
        const std::optional<PdfRenderHelper::Reply> drawn = PdfRenderHelper::takeReply(answers);
        ASSERT_TRUE(drawn) << c.what;
        EXPECT_EQ(drawn->error, QString()) << c.what;
        EXPECT_EQ(drawn->inCanvas, c.inCanvas) << c.what;
        EXPECT_EQ(drawn->image.isNull(), c.inCanvas) << c.what;
        if (!c.inCanvas) {
            EXPECT_EQ(test::largestChannelDifference(drawn->image, expected), 0) << c.what;
        }
        const std::optional<PdfRenderHelper::Reply> failed = PdfRenderHelper::takeReply(answers);
        ASSERT_TRUE(failed) << c.what;
        EXPECT_EQ(failed->error, QStringLiteral("the file cannot be read")) << c.what;
        EXPECT_FALSE(failed->inCanvas) << c.what;
    }

    // Read only after the last case: the overlapping one names this same file, so anything it
    // wrote before being refused would show here as well.
    QFile canvas(canvasPath);
    ASSERT_TRUE(canvas.open(QIODevice::ReadOnly));
    const QByteArray bytes = canvas.readAll();
    ASSERT_EQ(bytes.size(), canvasBytes);
    EXPECT_EQ(bytes.left(kOffset), QByteArray(kOffset, '\xAB'));
    // This QImage wraps the bytes without copying them, so they must outlive it. Passing the
    // stride makes it step over the padding between rows.
    const QImage inCanvas(reinterpret_cast<const uchar*>(bytes.constData() + kOffset), part.width(), part.height(), kStride,
                          QImage::Format_RGB32);
    EXPECT_EQ(test::largestChannelDifference(inCanvas, expected), 0);
    EXPECT_TRUE(test::redMarkCentre(inCanvas, inCanvas.rect())) << "the part holds the mark";
    for (int y = 0; y < part.height(); ++y) {
        // For row 0 the pixels end at 8960 + 1200 = 10,160, and the 80 bytes up to 10,240 must
        // still hold the filler.
        const qint64 rowEnd = kOffset + kStride * y + qint64(part.width()) * 4;
        EXPECT_EQ(bytes.mid(rowEnd, kStride - qint64(part.width()) * 4), QByteArray(kStride - qint64(part.width()) * 4, '\xAB')) << y;
    }
}

TEST(PdfRenderHelperTest, TheLoopAnswersEachRequestInTurnAndStopsAtSomethingElse)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("plate.pdf"));
    test::writeMarkedPlatePdf(path, {{100, 100}});
    // No canvas is named in these requests, so the pixels have to come back in the reply itself.
    QByteArray requests = PdfRenderHelper::requestFrame({7, path, 0, QSize(612, 792), QRect(10, 20, 300, 100)});
    requests += PdfRenderHelper::requestFrame({8, dir.filePath(QStringLiteral("gone.pdf")), 0, QSize(612, 792), QRect(0, 0, 10, 10)});
    QBuffer in(&requests);
    in.open(QIODevice::ReadOnly);
    QByteArray answers;
    QBuffer out(&answers);
    out.open(QIODevice::WriteOnly);
    EXPECT_EQ(PdfRenderHelper::serve(in, out), 0) << "the end of the input ends the loop";

    // Three bytes do not even complete the 4-byte length at the start of a frame, so there is no
    // reply yet and no error either.
    QByteArray received = answers.left(3);
    EXPECT_FALSE(PdfRenderHelper::takeReply(received)) << "a part of a frame waits for the rest";
    received = answers;
    const std::optional<PdfRenderHelper::Reply> drawn = PdfRenderHelper::takeReply(received);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->id, 7u);
    EXPECT_EQ(drawn->error, QString());
    EXPECT_EQ(test::largestChannelDifference(drawn->image, PdfRegionRenderer::render(path, 0, QSize(612, 792), QRect(10, 20, 300, 100))), 0);
    const std::optional<PdfRenderHelper::Reply> failed = PdfRenderHelper::takeReply(received);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->id, 8u);
    EXPECT_EQ(failed->error, QStringLiteral("the file cannot be read"));
    EXPECT_TRUE(failed->image.isNull());
    // Two answers were taken and nothing is left over, so the lengths in the frames match what was
    // written.
    EXPECT_TRUE(received.isEmpty());

    struct Case {
        const char* what;
        QByteArray bytes;
        int exitCode;
    };
    // Input that ends between frames gives 0, but ending inside one gives 1: the first case keeps
    // the 4-byte length and only 5 bytes of the body. The explicit sizes are needed because a zero
    // byte would otherwise end the literal.
    for (const Case& c : {Case{"a cut request", PdfRenderHelper::requestFrame({1, path, 0, QSize(9, 9), QRect(0, 0, 9, 9)}).left(9), 1},
                          Case{"a huge length", QByteArray("\xFF\xFF\xFF\xFF", 4), 1},
                          Case{"a body that is not a request", QByteArray("\x00\x00\x00\x02zz", 6), 1}}) {
        // QBuffer needs a byte array it may change, and the case is const, hence the copy.
        QByteArray bytes = c.bytes;
        QBuffer garbageIn(&bytes);
        garbageIn.open(QIODevice::ReadOnly);
        QByteArray none;
        QBuffer garbageOut(&none);
        garbageOut.open(QIODevice::WriteOnly);
        EXPECT_EQ(PdfRenderHelper::serve(garbageIn, garbageOut), c.exitCode) << c.what;
        EXPECT_TRUE(none.isEmpty()) << c.what;
    }
    // A length beyond what a reply may have throws at once; treated as an incomplete frame, it
    // would leave the caller waiting for bytes that never come.
    QByteArray unreadable("\xFF\xFF\xFF\xFF", 4);
    EXPECT_THROW(PdfRenderHelper::takeReply(unreadable), std::runtime_error);
    QByteArray shortReply = PdfRenderHelper::replyFrame({3, QString(), QImage(4, 4, QImage::Format_RGB32)});
    shortReply[shortReply.size() - 1] = 0;
    shortReply.chop(8);
    // The length is written again to match the shortened frame, less its own 4 bytes. With the old
    // length the frame would just look incomplete, and the check of the pixels, 8 bytes short of 4
    // * 4 * 4 = 64, would not be reached.
    qToBigEndian<quint32>(quint32(shortReply.size() - 4), shortReply.data());
    EXPECT_THROW(PdfRenderHelper::takeReply(shortReply), std::runtime_error) << "pixels short of the size named";
}

} // namespace qm
