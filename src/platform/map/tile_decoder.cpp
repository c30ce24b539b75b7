#include "platform/map/tile_decoder.h"

#include "core/utils/run_in_worker.h"

#include <QBuffer>
#include <QImageReader>

namespace qm::TileDecoder {

QImage decode(const QByteArray& bytes, QString* error)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image;
    if (!reader.read(&image)) {
        if (error) {
            *error = reader.errorString();
        }
        return {};
    }
    return prepare(std::move(image));
}

QImage prepare(QImage image)
{
    if (!image.isNull() && image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32_Premultiplied) {
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    }
    return image;
}

QCoro::Task<QImage> decodeAsync(QByteArray bytes)
{
    return runInWorker([bytes = std::move(bytes)] { return decode(bytes); });
}

} // namespace qm::TileDecoder
