#include "platform/pdf/pdf_renderer_memory.h"
#include "support/temp_dir.h"

#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#if defined(__linux__) && defined(__GLIBC__)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace qm {
namespace {

// A letter page of a few hundred contours, dashed legs and labels: enough paths for the engine to
// release and take back its pages many times in one render.
void writeStrokedPlate(const QString& path)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator random(7);
    for (int i = 0; i < 300; ++i) {
        const QPointF centre(40 + random.bounded(530), 40 + random.bounded(710));
        const double radius = 5 + random.bounded(90);
        QPainterPath contour;
        for (int k = 0; k <= 24; ++k) {
            const double a = k * 2 * M_PI / 24;
            const QPointF p = centre + QPointF(std::cos(a), std::sin(a)) * radius * (1 + 0.2 * std::sin(3 * a));
            k == 0 ? contour.moveTo(p) : contour.lineTo(p);
        }
        painter.setPen(QPen(QColor(150, 110, 60), 0.5));
        painter.drawPath(contour);
        painter.setPen(QPen(Qt::black, i % 3 == 0 ? 1.6 : 0.6, i % 2 == 0 ? Qt::DashLine : Qt::SolidLine));
        painter.drawLine(centre, centre + QPointF(random.bounded(200) - 100, random.bounded(200) - 100));
    }
    painter.setPen(Qt::black);
    for (int i = 0; i < 40; ++i) {
        painter.drawText(QPointF(20 + random.bounded(520), 20 + random.bounded(740)), QStringLiteral("CEPIN 1800"));
    }
}

QImage renderStrokedPlate(const QString& path)
{
    QPdfDocument document;
    EXPECT_EQ(document.load(path), QPdfDocument::Error::None);
    return document.render(0, QSize(773, 1000));
}

} // namespace

TEST(PdfRendererMemoryTest, APlateDrawsTheSameWhetherTheEnginesPagesAreKeptOrGivenBack)
{
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("stroked.pdf"));
    writeStrokedPlate(path);
    const bool found = PdfRendererMemory::keepPagesResident();
#if defined(__linux__) && defined(__GLIBC__)
    ASSERT_TRUE(found) << "Qt PDF's code is found in the process";
#endif

    PdfRendererMemory::setKeeping(true);
    const quint64 before = PdfRendererMemory::keptReleases();
    const QImage kept = renderStrokedPlate(path);
    const quint64 keptDuringRender = PdfRendererMemory::keptReleases() - before;
    PdfRendererMemory::setKeeping(false);
    const QImage givenBack = renderStrokedPlate(path);
    PdfRendererMemory::setKeeping(true);
    const QImage keptAgain = renderStrokedPlate(path);

    ASSERT_FALSE(kept.isNull());
    if (found) {
        EXPECT_GT(keptDuringRender, 0u) << "the engine's releases reached the keeper";
    }
    ASSERT_EQ(kept.size(), givenBack.size());
    EXPECT_TRUE(kept == givenBack) << "pages answered in place read as zeros, as the kernel's would";
    EXPECT_TRUE(keptAgain == givenBack);
    // The page is drawn at all: some ink on it.
    int inked = 0;
    for (int y = 0; y < kept.height(); y += 4) {
        for (int x = 0; x < kept.width(); x += 4) {
            inked += qAlpha(kept.pixel(x, y)) > 0 ? 1 : 0;
        }
    }
    EXPECT_GT(inked, 500);
}

#if defined(__linux__) && defined(__GLIBC__)
TEST(PdfRendererMemoryTest, OtherCallersKeepTheKernelsMeaning)
{
    // A private file mapping released by anyone but Qt PDF goes back to the file's bytes; zeroing
    // it in place would be wrong here.
    test::TempDir dir;
    const QString path = dir.filePath(QStringLiteral("page.bin"));
    const long pageSize = sysconf(_SC_PAGESIZE);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(pageSize, 'A'));
    }
    ASSERT_TRUE(PdfRendererMemory::keepPagesResident());
    PdfRendererMemory::setKeeping(true);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    void* mapped = ::mmap(nullptr, size_t(pageSize), PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    ::close(fd);
    ASSERT_NE(mapped, MAP_FAILED);
    auto* bytes = static_cast<char*>(mapped);
    bytes[0] = 'B';
    const quint64 before = PdfRendererMemory::keptReleases();
    EXPECT_EQ(::madvise(mapped, size_t(pageSize), MADV_DONTNEED), 0);
    EXPECT_EQ(bytes[0], 'A');
    EXPECT_EQ(PdfRendererMemory::keptReleases(), before);
    ::munmap(mapped, size_t(pageSize));
}

TEST(PdfRendererMemoryTest, AKeptReleaseReadsAsZerosAndOnlySmallReleasesAreKept)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t large = size_t(PdfRendererMemory::kMaxKeptBytes) + page;
    struct Case {
        size_t length;
        int advice;
        bool kept;
    };
    PdfRendererMemory::setKeeping(true);
    for (const Case& c : {Case{3 * page, MADV_DONTNEED, true}, Case{large, MADV_DONTNEED, false}, Case{page, MADV_WILLNEED, false}}) {
        void* mapped = ::mmap(nullptr, c.length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(mapped, MAP_FAILED);
        auto* bytes = static_cast<unsigned char*>(mapped);
        std::fill(bytes, bytes + c.length, 0x5A);
        const quint64 before = PdfRendererMemory::keptReleases();
        // Every caller counts as the engine for this one call.
        PdfRendererMemory::setEngineCodeForTesting(1, ~quintptr(0));
        const int result = ::madvise(mapped, c.length, c.advice);
        PdfRendererMemory::resetEngineCodeForTesting();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(PdfRendererMemory::keptReleases() - before, c.kept ? 1u : 0u) << c.length << " " << c.advice;
        const unsigned char expected = c.advice == MADV_DONTNEED ? 0 : 0x5A;
        EXPECT_EQ(std::count(bytes, bytes + c.length, expected), std::ptrdiff_t(c.length)) << c.length << " " << c.advice;
        ::munmap(mapped, c.length);
    }
    EXPECT_TRUE(PdfRendererMemory::keepPagesResident()) << "Qt PDF's code is found again";
}
#endif

} // namespace qm
