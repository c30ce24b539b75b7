#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

namespace qm {

// Draws a part of a PDF page on the calling thread: the page scaled to fullSize pixels, of which
// clip is returned, opaque on white (RGB32). Throws std::runtime_error when the file cannot be
// opened or the page cannot be drawn. Qt PDF draws one page at a time in a process, so callers
// that want several cores on one page split it over PdfRenderWorkers.
class PdfRegionRenderer {
public:
    static QImage render(const QString& path, int pageIndex, QSize fullSize, QRect clip);
    // The same drawn into target, an RGB32 image of clip's size (over memory another process
    // reads, for one); throws as render does, leaving target as it was or partly drawn.
    static void renderInto(QImage& target, const QString& path, int pageIndex, QSize fullSize, QRect clip);
};

} // namespace qm
