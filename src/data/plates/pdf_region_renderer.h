#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

class QBuffer;
class QPdfDocument;

namespace qm {

// Draws a part of a PDF page on the calling thread: the page scaled to fullSize pixels, of which
// clip is returned, opaque on white (RGB32). Throws std::runtime_error when the file cannot be
// opened or the page cannot be drawn. Qt PDF draws one page at a time in a process, so callers
// that want several cores on one page split it over PdfRenderWorkers.
//
// An instance keeps the last file open between its renders (the engine then keeps the fonts it
// has read), and opens it again when the file under the path has another modification time or
// size. An instance is used from one thread at a time.
class PdfRegionRenderer {
public:
    PdfRegionRenderer();
    ~PdfRegionRenderer();
    PdfRegionRenderer(const PdfRegionRenderer&) = delete;
    PdfRegionRenderer& operator=(const PdfRegionRenderer&) = delete;

    QImage draw(const QString& path, int pageIndex, QSize fullSize, QRect clip);
    // The same drawn into target, an RGB32 image of clip's size (over memory another process
    // reads, for one); throws as draw does, leaving target as it was or partly drawn.
    void drawInto(QImage& target, const QString& path, int pageIndex, QSize fullSize, QRect clip);

    // One render with a file opened for it.
    static QImage render(const QString& path, int pageIndex, QSize fullSize, QRect clip);
    static void renderInto(QImage& target, const QString& path, int pageIndex, QSize fullSize, QRect clip);

private:
    QPdfDocument& open(const QString& path);

    // The file's bytes the document reads; declared first, so that it outlives the document.
    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QPdfDocument> m_document;
    // The path, modification time and size the document was opened at.
    QString m_opened;
};

} // namespace qm
