/*
 * Encodes a tile as PNG and, if the result is under the placeholder size, inserts a text chunk
 * before the closing IEND chunk to bring it up to that size.
 */
#include "chart_tile_png.h"

#include <QBuffer>

#include <zlib.h>

namespace qm::datapack {
namespace {

QByteArray save(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void appendBigEndian(QByteArray& out, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.append(static_cast<char>((value >> shift) & 0xFF));
    }
}

// An uncompressed tEXt chunk, so that its length is exactly what is asked for.
QByteArray textChunk(const QByteArray& keyword, const QByteArray& text)
{
    QByteArray typeAndData = QByteArrayLiteral("tEXt") + keyword + '\0' + text;
    QByteArray chunk;
    // The length field counts the data without the four type bytes, whereas the checksum below
    // covers both.
    appendBigEndian(chunk, static_cast<quint32>(typeAndData.size() - 4));
    chunk += typeAndData;
    appendBigEndian(chunk, static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(typeAndData.constData()), static_cast<uInt>(typeAndData.size()))));
    return chunk;
}

} // namespace

QByteArray ChartTilePng::encode(const QImage& image)
{
    QByteArray bytes = save(image.convertToFormat(QImage::Format_RGB888));
    constexpr qsizetype kEndChunk = 12; // IEND: length, type, check sequence
    // The insertion point assumes that IEND comes last, so anything else is returned unchanged.
    if (bytes.size() >= kPlaceholderBytes || bytes.size() < 8 + kEndChunk || !bytes.endsWith(QByteArrayLiteral("IEND\xAE\x42\x60\x82"))) {
        return bytes;
    }
    static const QByteArray kKeyword = QByteArrayLiteral("Comment");
    static const QByteArray kNote = QByteArrayLiteral("Quillmarsh demonstration chart drawn from 2013 navigation data. Not for navigation.");
    const qsizetype overhead = 12 + kKeyword.size() + 1;
    QByteArray text = kNote;
    // For 800 bytes, wanted is 1000 - 800 - 20 = 180, and the padded note brings the tile to
    // exactly 1000. If less room is left than the note needs, the note still goes in whole and the
    // tile ends up larger.
    if (const qsizetype wanted = kPlaceholderBytes - bytes.size() - overhead; wanted > text.size()) {
        text += QByteArray(wanted - text.size(), ' ');
    }
    bytes.insert(bytes.size() - kEndChunk, textChunk(kKeyword, text));
    return bytes;
}

} // namespace qm::datapack
