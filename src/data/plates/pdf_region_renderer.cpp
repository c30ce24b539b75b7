#include "data/plates/pdf_region_renderer.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>

#include <stdexcept>

namespace qm {
namespace {

QString openedAs(const QString& path)
{
    const QFileInfo info(path);
    return path + QLatin1Char('\n') + QString::number(info.lastModified().toMSecsSinceEpoch()) + QLatin1Char('\n') +
           QString::number(info.size());
}

} // namespace

PdfRegionRenderer::PdfRegionRenderer() = default;
PdfRegionRenderer::~PdfRegionRenderer() = default;

QPdfDocument& PdfRegionRenderer::open(const QString& path)
{
    const QString identity = openedAs(path);
    if (m_document && identity == m_opened) {
        return *m_document;
    }
    m_document.reset();
    m_buffer.reset();
    m_opened.clear();
    // The engine reads from a copy in memory: a file held open could not be replaced by the
    // next cycle's plates on Windows.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("the file cannot be read");
    }
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(file.readAll());
    file.close();
    if (!buffer->open(QIODevice::ReadOnly)) {
        throw std::runtime_error("the file cannot be read");
    }
    auto document = std::make_unique<QPdfDocument>();
    document->load(buffer.get());
    if (document->status() != QPdfDocument::Status::Ready || document->error() != QPdfDocument::Error::None) {
        throw std::runtime_error("the file cannot be read");
    }
    m_buffer = std::move(buffer);
    m_document = std::move(document);
    m_opened = identity;
    return *m_document;
}

QImage PdfRegionRenderer::draw(const QString& path, int pageIndex, QSize fullSize, QRect clip)
{
    QImage page(clip.size(), QImage::Format_RGB32);
    drawInto(page, path, pageIndex, fullSize, clip);
    return page;
}

void PdfRegionRenderer::drawInto(QImage& target, const QString& path, int pageIndex, QSize fullSize, QRect clip)
{
    QPdfDocument& document = open(path);
    if (target.size() != clip.size() || target.format() != QImage::Format_RGB32) {
        throw std::runtime_error("the page could not be drawn");
    }
    QPdfDocumentRenderOptions options;
    options.setScaledSize(fullSize);
    // Qt 6.4 scales a clipped render by (clip width − 1) / width: one more pixel each way keeps
    // the page at exactly fullSize (the translation reads only the clip's top-left).
    options.setScaledClipRect(QRect(clip.topLeft(), clip.size() + QSize(1, 1)));
    const QImage rendered = document.render(pageIndex, clip.size(), options);
    if (rendered.isNull()) {
        throw std::runtime_error("the page could not be drawn");
    }
    // The engine leaves the page transparent where nothing is drawn.
    target.fill(Qt::white);
    QPainter painter(&target);
    painter.drawImage(QPoint(0, 0), rendered);
}

QImage PdfRegionRenderer::render(const QString& path, int pageIndex, QSize fullSize, QRect clip)
{
    return PdfRegionRenderer().draw(path, pageIndex, fullSize, clip);
}

void PdfRegionRenderer::renderInto(QImage& target, const QString& path, int pageIndex, QSize fullSize, QRect clip)
{
    PdfRegionRenderer().drawInto(target, path, pageIndex, fullSize, clip);
}

} // namespace qm
