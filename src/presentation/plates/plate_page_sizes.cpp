#include "presentation/plates/plate_page_sizes.h"

#include <QPdfDocument>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qm {
namespace {

std::optional<std::pair<QSize, qreal>>& lastLaidOut()
{
    static std::optional<std::pair<QSize, qreal>> size;
    return size;
}

} // namespace

std::vector<QSizeF> PlatePageSizes::readPageSizes(const QString& path)
{
    QPdfDocument document;
    const QPdfDocument::Error error = document.load(path);
    if (error != QPdfDocument::Error::None) {
        switch (error) {
        case QPdfDocument::Error::FileNotFound:
            throw std::runtime_error("file not found");
        case QPdfDocument::Error::InvalidFileFormat:
            throw std::runtime_error("not a PDF file");
        case QPdfDocument::Error::IncorrectPassword:
            throw std::runtime_error("the file is protected by a password");
        case QPdfDocument::Error::UnsupportedSecurityScheme:
            throw std::runtime_error("the file's protection is not supported");
        default:
            throw std::runtime_error("the file cannot be read");
        }
    }
    std::vector<QSizeF> sizes;
    for (int i = 0; i < document.pageCount(); ++i) {
        sizes.push_back(document.pagePointSize(i));
    }
    document.close();
    return sizes;
}

QSize PlatePageSizes::wholePageSize(QSizeF points)
{
    const double longSide = std::max(points.width(), points.height());
    const double scale = longSide > 0 ? kBaseLongSide / longSide : 1.0;
    return QSize(std::max(1, int(points.width() * scale)), std::max(1, int(points.height() * scale)));
}

std::optional<QSize> PlatePageSizes::readableSize(QSizeF points, QSizeF viewSize, qreal ratio)
{
    if (points.isEmpty() || viewSize.isEmpty()) {
        return std::nullopt;
    }
    const QSize screen = viewPageSize(points, viewSize, ratio);
    const int screenLongSide = std::max(screen.width(), screen.height());
    const QSize whole = wholePageSize(points);
    // The engine's time follows the pixels: a first pass nearly the whole page's size only delays it.
    if (screenLongSide < 64 || screenLongSide * 4 >= std::max(whole.width(), whole.height()) * 3) {
        return std::nullopt;
    }
    return screen;
}

QSize PlatePageSizes::viewPageSize(QSizeF points, QSizeF viewSize, qreal ratio)
{
    if (points.isEmpty() || viewSize.isEmpty()) {
        return {};
    }
    const double scale = std::min(viewSize.width() / points.width(), viewSize.height() / points.height());
    const QSizeF fitted = points * scale * ratio;
    return QSize(std::max(1, int(std::lround(fitted.width()))), std::max(1, int(std::lround(fitted.height()))));
}

std::optional<std::pair<QSize, qreal>> PlatePageSizes::lastViewSize()
{
    return lastLaidOut();
}

void PlatePageSizes::noteViewSize(QSize size, qreal ratio)
{
    if (!size.isEmpty()) {
        lastLaidOut() = std::pair(size, ratio);
    }
}

} // namespace qm
