// The PDF engines side by side on the same plate-like page: QtPdf (the one the program uses)
// and, when their Debian packages are installed, MuPDF (libmupdf-dev) and Poppler's Qt 6 binding
// (libpoppler-qt6-dev). Each render opens the file, draws the first page at the size asked on
// white, and closes it, as the in-process plate path does. The sizes are the view's (1024 px on
// the long side, the first readable pass) and the sharp one (2048 px). Besides the time, each
// engine's picture is compared with QtPdf's: mean_diff is the mean difference per channel
// (0-255) and far_pct the share of pixels where a channel differs by more than 64. Then QtPdf's
// time for a view's page, part by part.
#include "data/plates/pdf_region_renderer.h"
#include "support/plate_like_pdf_generator.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QPainter>

#include <benchmark/benchmark.h>

#if QM_HAVE_MUPDF
extern "C" {
#include <mupdf/fitz.h>
}
#endif
#if QM_HAVE_POPPLER_QT6
#include <poppler-qt6.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <vector>

namespace qm {
namespace {

// A letter page (612 x 792 pt) at this many pixels on its long side.
QSize enginesBenchSize(int longSide) { return {static_cast<int>(longSide * 612.0 / 792.0), longSide}; }

QImage renderQtPdf(const QString& path, QSize size) { return PdfRegionRenderer::render(path, 0, size, QRect(QPoint(0, 0), size)); }

#if QM_HAVE_MUPDF
QImage renderMuPdf(const QString& path, QSize size)
{
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx) {
        throw std::runtime_error("no MuPDF context");
    }
    QImage image;
    fz_document* doc = nullptr;
    fz_page* page = nullptr;
    fz_pixmap* pixmap = nullptr;
    fz_var(doc);
    fz_var(page);
    fz_var(pixmap);
    fz_try(ctx)
    {
        fz_register_document_handlers(ctx);
        const QByteArray file = path.toLocal8Bit();
        doc = fz_open_document(ctx, file.constData());
        page = fz_load_page(ctx, doc, 0);
        const fz_rect bounds = fz_bound_page(ctx, page);
        const fz_matrix ctm = fz_scale(static_cast<float>(size.width()) / (bounds.x1 - bounds.x0),
                                       static_cast<float>(size.height()) / (bounds.y1 - bounds.y0));
        pixmap = fz_new_pixmap_from_page(ctx, page, ctm, fz_device_rgb(ctx), 0);
        const QImage view(fz_pixmap_samples(ctx, pixmap), fz_pixmap_width(ctx, pixmap), fz_pixmap_height(ctx, pixmap),
                          static_cast<qsizetype>(fz_pixmap_stride(ctx, pixmap)), QImage::Format_RGB888);
        image = view.convertToFormat(QImage::Format_RGB32);
    }
    fz_always(ctx)
    {
        fz_drop_pixmap(ctx, pixmap);
        fz_drop_page(ctx, page);
        fz_drop_document(ctx, doc);
    }
    fz_catch(ctx)
    {
        image = QImage();
    }
    fz_drop_context(ctx);
    return image;
}
#endif

#if QM_HAVE_POPPLER_QT6
QImage renderPoppler(const QString& path, QSize size)
{
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(path);
    if (!doc) {
        return {};
    }
    doc->setRenderHint(Poppler::Document::Antialiasing);
    doc->setRenderHint(Poppler::Document::TextAntialiasing);
    std::unique_ptr<Poppler::Page> page = doc->page(0);
    if (!page) {
        return {};
    }
    const QSizeF points = page->pageSizeF();
    QImage rendered = page->renderToImage(72.0 * size.width() / points.width(), 72.0 * size.height() / points.height());
    QImage out(size, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawImage(QPoint(0, 0), rendered);
    return out;
}
#endif

// The mean channel difference and the share of far-off pixels against QtPdf's picture.
std::pair<double, double> differenceFrom(const QImage& reference, const QImage& other)
{
    if (other.size() != reference.size()) {
        return {255.0, 100.0};
    }
    const QImage a = reference.convertToFormat(QImage::Format_RGB32);
    const QImage b = other.convertToFormat(QImage::Format_RGB32);
    double total = 0.0;
    qint64 far = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int dr = std::abs(qRed(pa[x]) - qRed(pb[x]));
            const int dg = std::abs(qGreen(pa[x]) - qGreen(pb[x]));
            const int db = std::abs(qBlue(pa[x]) - qBlue(pb[x]));
            total += dr + dg + db;
            far += std::max({dr, dg, db}) > 64 ? 1 : 0;
        }
    }
    const double pixels = static_cast<double>(a.width()) * a.height();
    return {total / (3.0 * pixels), 100.0 * static_cast<double>(far) / pixels};
}

using Engine = std::function<QImage(const QString&, QSize)>;

void measureEngine(benchmark::State& state, const Engine& engine)
{
    const QString path = bench::plateLikePdfFile();
    const QSize size = enginesBenchSize(static_cast<int>(state.range(0)));
    const QImage first = engine(path, size);
    if (first.isNull()) {
        state.SkipWithError("the page could not be drawn");
        return;
    }
    for (auto _ : state) {
        QImage image = engine(path, size);
        benchmark::DoNotOptimize(image.constBits());
    }
    const auto [mean, far] = differenceFrom(renderQtPdf(path, size), first);
    state.counters["mean_diff"] = mean;
    state.counters["far_pct"] = far;
}

void BM_QtPdf(benchmark::State& state) { measureEngine(state, renderQtPdf); }
#if QM_HAVE_MUPDF
void BM_MuPdf(benchmark::State& state) { measureEngine(state, renderMuPdf); }
#endif
#if QM_HAVE_POPPLER_QT6
void BM_PopplerQt6(benchmark::State& state) { measureEngine(state, renderPoppler); }
#endif

double enginesBenchP99(const std::vector<double>& v)
{
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s[std::min(s.size() - 1, static_cast<std::size_t>(0.99 * static_cast<double>(s.size())))];
}

#define QM_ENGINE_BENCHMARK(name)                                                                                                \
    BENCHMARK(name)                                                                                                              \
        ->Arg(1024)                                                                                                              \
        ->Arg(2048)                                                                                                              \
        ->Unit(benchmark::kMillisecond)                                                                                          \
        ->Iterations(1)                                                                                                          \
        ->Repetitions(15)                                                                                                        \
        ->ComputeStatistics("p99", enginesBenchP99)                                                                              \
        ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })           \
        ->ReportAggregatesOnly(true)

QM_ENGINE_BENCHMARK(BM_QtPdf);

// Where QtPdf's time goes at a 1920 x 1080 view's page (1080 px high), the file kept open as the
// helpers keep it, on one core. Arg 1: 0 the whole page as the viewer draws it, 1 the same with
// its lines not anti-aliased, 2 and 3 the same for the top half (one of two helpers' band), 4 a
// 16 px corner: the page's parse alone, which every render and band pays again (the engine keeps
// no page between renders). Aliased lines save only a fifth to a quarter of a band (the parse and
// each line's set-up stay), so a quick first pass before the sharp one is not drawn: on two
// cores it showed the plate 20-40 ms sooner and sharp about 180 ms later.
void BM_QtPdfPassParts(benchmark::State& state)
{
    const QSize size = enginesBenchSize(static_cast<int>(state.range(0)));
    const int part = static_cast<int>(state.range(1));
    QFile file(bench::plateLikePdfFile());
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("no page");
        return;
    }
    QBuffer bytes;
    bytes.setData(file.readAll());
    bytes.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&bytes);
    const QRect clip = part <= 1 ? QRect(QPoint(0, 0), size) : part <= 3 ? QRect(0, 0, size.width(), size.height() / 2) : QRect(0, 0, 16, 16);
    QPdfDocumentRenderOptions options;
    options.setScaledSize(size);
    // As PdfRegionRenderer asks for a part.
    options.setScaledClipRect(QRect(clip.topLeft(), clip.size() + QSize(1, 1)));
    if (part == 1 || part == 3) {
        options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::PathAliased);
    }
    if (document.render(0, clip.size(), options).isNull()) {
        state.SkipWithError("the page could not be drawn");
        return;
    }
    for (auto _ : state) {
        QImage image = document.render(0, clip.size(), options);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_QtPdfPassParts)
    ->ArgsProduct({{1080}, {0, 1, 2, 3, 4}})
    ->ArgNames({"long_side", "part"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(9)
    ->ComputeStatistics("p99", enginesBenchP99)
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);
#if QM_HAVE_MUPDF
QM_ENGINE_BENCHMARK(BM_MuPdf);
#endif
#if QM_HAVE_POPPLER_QT6
QM_ENGINE_BENCHMARK(BM_PopplerQt6);
#endif

} // namespace
} // namespace qm
