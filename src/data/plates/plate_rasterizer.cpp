/*
 * Renders page 0 of a PDF to PNG bytes and remembers the results in a static list. The coroutine
 * looks its key up there, and on a miss hands the path to a worker and resumes with an outcome of
 * bytes and log lines. The worker touches neither the list nor the logger, so both are used only
 * on the caller's side of the co_await.
 */
#include "data/plates/plate_rasterizer.h"

#include "core/log/app_logger.h"
#include "core/utils/run_in_worker.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>

#include <stdexcept>
#include <utility>
#include <vector>

namespace qm {
namespace {

const QString kRasterizerLog = QStringLiteral("PlateRasterizer");

// Insertion-ordered: the front is the oldest entry.
std::vector<std::pair<QString, QByteArray>>& plateImageCache()
{
    static std::vector<std::pair<QString, QByteArray>> cache;
    return cache;
}

// What the worker gives back: the bytes, or the lines to log for what went wrong.
struct PlateRenderOutcome {
    std::optional<QByteArray> png;
    QStringList log;
};

// A document that cannot be opened throws, for the catch in renderPlateToImage; the later failures
// return an outcome without png whose log says why.
PlateRenderOutcome renderFirstPage(const QString& path)
{
    PlateRenderOutcome outcome;
    QPdfDocument document;
    const QPdfDocument::Error error = document.load(path);
    if (error != QPdfDocument::Error::None) {
        throw std::runtime_error(QStringLiteral("cannot open %1 (error %2)").arg(path).arg(static_cast<int>(error)).toStdString());
    }
    const int pages = document.pageCount();
    if (pages <= 0) {
        outcome.log << QStringLiteral("Invalid page index 0 (max %1)").arg(pages - 1);
        document.close();
        return outcome;
    }
    const QSizeF points = document.pagePointSize(0);
    const QSize pixels = PlateRasterizer::renderSizeFor(points.width(), points.height());
    outcome.log << QStringLiteral("Page size %1x%2 -> render %3 x %4")
                       .arg(points.width(), 0, 'f', 1)
                       .arg(points.height(), 0, 'f', 1)
                       .arg(pixels.width())
                       .arg(pixels.height());
    const QImage rendered = document.render(0, pixels);
    if (rendered.isNull()) {
        outcome.log << QStringLiteral("Render returned null");
        document.close();
        return outcome;
    }
    // The engine leaves the page transparent where nothing is drawn: lay it on opaque white.
    QImage page(pixels, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        // The inner scope ends the painter before the page is encoded, so that the drawing is
        // finished and the image no longer in use.
        QPainter painter(&page);
        painter.drawImage(QPoint(0, 0), rendered);
    }
    document.close();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!page.save(&buffer, "PNG") || bytes.isEmpty()) {
        outcome.log << QStringLiteral("Failed to encode PNG");
        return outcome;
    }
    outcome.png = std::move(bytes);
    return outcome;
}

} // namespace

QSize PlateRasterizer::renderSizeFor(double widthPts, double heightPts)
{
    // A page of 612 x 792 points gives 1224 x 1584 pixels; a side of 396.7 points gives 793.4, cut
    // to 793.
    return {static_cast<int>(widthPts * kScale), static_cast<int>(heightPts * kScale)};
}

QStringList PlateRasterizer::cachedKeys()
{
    QStringList keys;
    for (const auto& entry : plateImageCache()) {
        keys << entry.first;
    }
    return keys;
}

void PlateRasterizer::addToCache(const QString& key, const QByteArray& bytes)
{
    auto& cache = plateImageCache();
    // Makes room before the append: evicting down to nine entries leaves ten once the new one is
    // in. A hit does not move its entry, so age alone decides what goes.
    while (cache.size() > static_cast<size_t>(kCacheCapacity - 1)) {
        AppLogger::debug(kRasterizerLog, QStringLiteral("Evicted ") + cache.front().first + QStringLiteral(" from cache"));
        cache.erase(cache.begin());
    }
    cache.emplace_back(key, bytes);
}

QCoro::Task<std::optional<QByteArray>> PlateRasterizer::renderPlateToImage(QString pdfPath)
{
    const QFileInfo info(pdfPath);
    // A plate of a new cycle written under the same path has another time or size: a new key.
    const QString key = pdfPath + QStringLiteral(":0:2.0:") + QString::number(info.lastModified().toMSecsSinceEpoch()) +
                        QLatin1Char(':') + QString::number(info.size());
    for (const auto& entry : plateImageCache()) {
        if (entry.first == key) {
            AppLogger::debug(kRasterizerLog, QStringLiteral("Cache hit for ") + key);
            co_return entry.second;
        }
    }
    AppLogger::debug(kRasterizerLog, QStringLiteral("Rendering ") + pdfPath + QStringLiteral(" page 0 @ 2.0x"));
    PlateRenderOutcome outcome;
    try {
        // The lambda carries its own copy of the path, so the worker shares no string object with
        // this coroutine.
        auto work = runInWorker([path = pdfPath] { return renderFirstPage(path); });
        outcome = co_await std::move(work);
    } catch (const std::exception& error) {
        AppLogger::debug(kRasterizerLog, QStringLiteral("Error rendering plate: ") + QString::fromUtf8(error.what()));
        co_return std::nullopt;
    }
    // Logged before the png is tested, so that the reason for a failed render is written as well.
    for (const QString& line : std::as_const(outcome.log)) {
        AppLogger::debug(kRasterizerLog, line);
    }
    if (!outcome.png) {
        co_return std::nullopt;
    }
    AppLogger::debug(kRasterizerLog, QStringLiteral("Rendered %1 bytes").arg(outcome.png->size()));
    addToCache(key, *outcome.png);
    co_return outcome.png;
}

} // namespace qm
