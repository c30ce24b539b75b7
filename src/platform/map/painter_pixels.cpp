/*
 * Gives direct access to the 32-bit pixels under a raster QPainter: a chain of checks, each ending
 * in nullopt, then the image is narrowed to the box around the system clip.
 */
#include "platform/map/painter_pixels.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>

namespace qm {

std::optional<PainterPixels> PainterPixels::of(QPainter& painter)
{
    if (!painter.isActive() || painter.hasClipping()) {
        return std::nullopt;
    }
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine && engine->type() == QPaintEngine::Raster ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) {
        return std::nullopt;
    }
    const auto* image = static_cast<const QImage*>(device);
    if (image->isNull() || (image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32)) {
        return std::nullopt;
    }
    PainterPixels pixels;
    pixels.bounds = image->rect();
    pixels.systemClip = engine->systemClip();
    if (!pixels.systemClip.isEmpty()) {
        // Only the clip's bounding box is applied here; a clip of several rectangles can leave
        // gaps inside bounds, so whoever writes must also heed systemClip.
        pixels.bounds &= pixels.systemClip.boundingRect();
        if (pixels.bounds.isEmpty()) {
            return std::nullopt;
        }
    }
    // With bounds at (10, 5) and a stride of 400 bytes, bits starts 5 * 400 + 10 * 4 = 2040 bytes
    // into the image.
    pixels.stride = image->bytesPerLine();
    // constBits: no detach, or the painter and these writes would part.
    pixels.bits = const_cast<uchar*>(image->constBits()) + pixels.bounds.top() * pixels.stride
        + pixels.bounds.left() * qsizetype(sizeof(QRgb));
    pixels.deviceTransform = painter.deviceTransform();
    pixels.opaque = image->format() == QImage::Format_RGB32;
    return pixels;
}

} // namespace qm
