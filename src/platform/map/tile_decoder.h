#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QImage>
#include <QString>

namespace qm::TileDecoder {

// Decodes encoded tile bytes (PNG, JPEG, WebP where Qt has the plugin) into the pixel format the
// painter draws fastest. A null image and a message in error when the bytes are not an image.
QImage decode(const QByteArray& bytes, QString* error = nullptr);

// Brings an image into the pixel format the painter draws fastest (opaque or premultiplied).
QImage prepare(QImage image);

// The same as decode on a worker thread of the global pool.
QCoro::Task<QImage> decodeAsync(QByteArray bytes);

} // namespace qm::TileDecoder
