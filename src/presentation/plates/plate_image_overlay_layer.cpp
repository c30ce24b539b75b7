/*
 * Draws a georeferenced page picture on the map as a stack of horizontal strips. The constructor
 * cuts the picture once and turns the strips' corners into latitude and longitude. Each paint
 * projects those corners with the current camera, skips strips outside the viewport and clips the
 * others before their image layers draw.
 */
#include "presentation/plates/plate_image_overlay_layer.h"

#include <QPainter>
#include <QPolygonF>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace qm {

PlateImageOverlayLayer::PlateImageOverlayLayer(QString key, const QImage& image, const PlateGeoref& georef) : MapLayer(std::move(key))
{
    if (image.isNull() || image.height() <= 0) {
        return;
    }
    // A picture with fewer rows than kBands gets one band per row, so none is empty.
    const int bands = std::min(kBands, image.height());
    const double w = georef.pdfWidthPts;
    const double h = georef.pdfHeightPts;
    const auto at = [&georef](double x, double y) {
        const LatLonResult p = georef.pdfToLatLon(x, y);
        return LatLng{p.lat, p.lon};
    };
    // Image rows run down from the top of the page; PDF points run up from its bottom.
    const auto pageY = [&](int row) { return h * (1.0 - double(row) / image.height()); };
    for (int i = 0; i < bands; ++i) {
        // The integer division spreads the remainder: 1000 rows give 0 to 31, then 31 to 62, and
        // the last band ends at 1000.
        const int top = image.height() * i / bands;
        const int bottom = image.height() * (i + 1) / bands;
        const int padTop = std::max(0, top - 1);
        const int padBottom = std::min(image.height(), bottom + 1);
        Band band;
        band.padded = std::make_unique<ImageOverlayLayer>(QString(), image.copy(0, padTop, image.width(), padBottom - padTop),
                                                          at(0, pageY(padTop)), at(0, pageY(padBottom)), at(w, pageY(padBottom)));
        band.corners = {at(0, pageY(top)), at(w, pageY(top)), at(w, pageY(bottom)), at(0, pageY(bottom))};
        m_bands.push_back(std::move(band));
    }
}

void PlateImageOverlayLayer::paint(QPainter& painter, const MapPaintContext& context) const
{
    painter.save();
    painter.setOpacity(painter.opacity() * opacity());
    const MapCamera& camera = context.camera;
    const double world = camera.worldSize();
    for (const Band& band : m_bands) {
        // Each band is clipped to its own corners, so neighbours meet without a gap or overlap.
        const QPointF first = camera.latLngToLocal(band.corners[0]);
        QPolygonF outline;
        for (const LatLng& corner : band.corners) {
            QPointF p = camera.latLngToLocal(corner);
            // Shifts the corner by whole worlds to the copy nearest the first, so a plate across
            // the antimeridian stays in one piece: in a world 1000 wide, with the first x at 990,
            // an x of 10 becomes 1010.
            p.setX(p.x() - std::round((p.x() - first.x()) / world) * world);
            outline << p;
        }
        if (!outline.boundingRect().intersects(context.localViewport)) {
            continue;
        }
        painter.save();
        painter.setClipRegion(QRegion(outline.toPolygon()), Qt::IntersectClip);
        band.padded->paint(painter, context);
        painter.restore();
    }
    painter.restore();
}

} // namespace qm
