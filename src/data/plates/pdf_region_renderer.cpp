#include "data/plates/pdf_region_renderer.h"

#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>

#include <stdexcept>

namespace qm {

QImage PdfRegionRenderer::render(const QString& path, int pageIndex, QSize fullSize, QRect clip)
{
    QImage page(clip.size(), QImage::Format_RGB32);
    renderInto(page, path, pageIndex, fullSize, clip);
    return page;
}

void PdfRegionRenderer::renderInto(QImage& target, const QString& path, int pageIndex, QSize fullSize, QRect clip)
{
    // Opening costs under a millisecond even for a heavy plate (the engine reads the cross
    // reference only); the page itself is parsed again by every render whatever is kept.
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None) {
        throw std::runtime_error("the file cannot be read");
    }
    if (target.size() != clip.size() || target.format() != QImage::Format_RGB32) {
        throw std::runtime_error("the page could not be drawn");
    }
    QPdfDocumentRenderOptions options;
    options.setScaledSize(fullSize);
    // Qt 6.4 scales a clipped render by (clip width − 1) / width: one more pixel each way keeps
    // the page at exactly fullSize (the translation reads only the clip's top-left).
    options.setScaledClipRect(QRect(clip.topLeft(), clip.size() + QSize(1, 1)));
    const QImage rendered = document.render(pageIndex, clip.size(), options);
    document.close();
    if (rendered.isNull()) {
        throw std::runtime_error("the page could not be drawn");
    }
    // The engine leaves the page transparent where nothing is drawn.
    target.fill(Qt::white);
    QPainter painter(&target);
    painter.drawImage(QPoint(0, 0), rendered);
}

} // namespace qm
