#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace qm {

// Turns the first page of a plate PDF into PNG bytes at twice its point size on white, for the
// map's plate overlay. The page is rendered on a worker thread with a document of its own. The
// last ten renderings are kept (first in, first out). The cache key carries the file's
// modification time and size besides its path, so a plate replaced by a new cycle under the
// same path is rendered anew. Call from the UI thread only.
class PlateRasterizer {
public:
    static constexpr int kCacheCapacity = 10;
    static constexpr double kScale = 2.0;

    // The PNG bytes, or nullopt on any failure (logged; a failure is never cached).
    static QCoro::Task<std::optional<QByteArray>> renderPlateToImage(QString pdfPath);

    // The pixel size a page of that many points renders at: each side times two, truncated.
    static QSize renderSizeFor(double widthPts, double heightPts);
    // The keys held, oldest first.
    static QStringList cachedKeys();

private:
    static void addToCache(const QString& key, const QByteArray& bytes);
};

} // namespace qm
