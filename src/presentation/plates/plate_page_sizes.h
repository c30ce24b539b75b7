#pragma once

#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace qm {

// The sizes a plate page is drawn at, shared by the plate viewer and the plates drawn before they
// are opened, so that a picture drawn ahead is the one the viewer asks for.
class PlatePageSizes {
public:
    // The whole-page render's long side at most, in device pixels. The frames of a zoom or pan
    // are drawn from it until the part shown is drawn at its own scale (a view at rest shows the
    // page drawn at its own pixels): about a 4K screen's page at rest, and twice a 1080-line one.
    static constexpr int kBaseLongSide = 2400;
    // A first-pass picture drawn for a view of another size is shown in place of the view's own
    // when its sides are within this fraction of the view's: readable at once, and the whole-page
    // render follows as usual.
    static constexpr double kReadableSizeTolerance = 0.2;

    // Each page's size in points; throws std::runtime_error with the reason the file cannot be
    // read. On the calling thread.
    static std::vector<QSizeF> readPageSizes(const QString& path);
    // The whole-page render's size for a page of those points: kBaseLongSide on the long side.
    static QSize wholePageSize(QSizeF points);
    // The page fitted to a view of that size and pixel ratio, in device pixels, rounded.
    static QSize viewPageSize(QSizeF points, QSizeF viewSize, qreal ratio);
    // The first, quick pass's size for a page of those points in a view of that size and pixel
    // ratio: the page fitted to the view in device pixels; nullopt where the view draws the whole
    // page at once (too small a view, or one nearly as large as the whole-page render).
    static std::optional<QSize> readableSize(QSizeF points, QSizeF viewSize, qreal ratio);
    // The size and pixel ratio of the last view laid out, for the plates drawn before they are
    // opened; nullopt before any.
    static std::optional<std::pair<QSize, qreal>> lastViewSize();
    // A plate view was laid out at that size and ratio. UI thread only.
    static void noteViewSize(QSize size, qreal ratio);
};

} // namespace qm
