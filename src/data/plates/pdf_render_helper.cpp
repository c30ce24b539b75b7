/*
 * Encodes and decodes the frames that pass between the render workers and a helper process, and
 * runs the helper's answering loop. The order in which requestFrame and replyFrame write their
 * fields must match the order in which serve and takeReply read them. serve blocks until a frame
 * is whole, while takeReply works on whatever bytes have arrived and consumes nothing before a
 * whole frame is there. A drawing failure goes back as text in the reply and the loop goes on; a
 * frame that cannot be read ends it.
 */
#include "data/plates/pdf_render_helper.h"

#include "data/plates/pdf_region_renderer.h"

#include <QDataStream>
#include <QFile>
#include <QFileDevice>
#include <QIODevice>
#include <QtEndian>

#include <cstring>
#include <exception>
#include <stdexcept>

namespace qm {
namespace {

// Far above a band of the largest render a viewer asks for; anything longer is not ours.
constexpr quint32 kRenderFrameLimit = 512u * 1024u * 1024u;
// Set on every stream here, writing and reading, because QDataStream may encode the same Qt type
// differently from one version to another.
constexpr auto kRenderStreamVersion = QDataStream::Qt_6_4;

QByteArray renderFrame(const QByteArray& body)
{
    // The length is big-endian and counts the body alone: a 10-byte body gives 00 00 00 0A and a
    // frame of 14 bytes.
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(body.size()), frame.data());
    return frame + body;
}

bool readExactly(QIODevice& in, char* into, qint64 size)
{
    // A pipe may hand over fewer bytes than asked, so the reads add up until size is reached; a
    // size of 0 succeeds at once.
    qint64 got = 0;
    while (got < size) {
        const qint64 n = in.read(into + got, size - got);
        if (n < 0) {
            return false;
        }
        // Nothing yet: wait for more, or the other side has gone.
        if (n == 0 && !in.waitForReadyRead(-1)) {
            return false;
        }
        got += n;
    }
    return true;
}

// Draws the request's part straight into its canvas; false, before drawing anything, when the
// canvas is not there or too small for the part (the rows then go in the reply). Throws
// std::runtime_error as the renderer does.
bool drawInCanvas(PdfRegionRenderer& renderer, const PdfRenderHelper::Request& request)
{
    const qint64 rowBytes = qint64(request.clip.width()) * 4;
    // QImage needs each row of foreign memory to start on a 4-byte boundary, hence the check on
    // the stride.
    if (request.clip.isEmpty() || request.canvasOffset < 0 || request.canvasStride < rowBytes || request.canvasStride % 4 != 0) {
        return false;
    }
    // The last row needs its pixels but not a full stride: 100 x 3 pixels at a stride of 500 take
    // 500 * 2 + 400 = 1400 bytes.
    const qint64 length = request.canvasStride * (request.clip.height() - 1) + rowBytes;
    QFile canvas(request.canvasPath);
    if (!canvas.open(QIODevice::ReadWrite) || canvas.size() < request.canvasOffset + length) {
        return false;
    }
    uchar* bytes = canvas.map(request.canvasOffset, length);
    if (!bytes) {
        return false;
    }
    // The image is a view of the mapped bytes and does not own them, so drawing into it writes the
    // canvas, and it must not be used after the unmap.
    QImage part(bytes, request.clip.width(), request.clip.height(), qsizetype(request.canvasStride), QImage::Format_RGB32);
    try {
        renderer.drawInto(part, request.path, request.page, request.fullSize, request.clip);
    } catch (...) {
        canvas.unmap(bytes);
        throw;
    }
    canvas.unmap(bytes);
    return true;
}

} // namespace

QByteArray PdfRenderHelper::requestFrame(const Request& request)
{
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    stream.setVersion(kRenderStreamVersion);
    stream << request.id << request.path << qint32(request.page) << request.fullSize << request.clip << request.canvasPath
           << request.canvasOffset << request.canvasStride;
    return renderFrame(body);
}

QByteArray PdfRenderHelper::replyFrame(const Reply& reply)
{
    QByteArray pixels;
    qint32 width = 0;
    qint32 height = 0;
    // With an error or no image, the size stays 0 x 0 with no pixels, which still agrees with
    // takeReply's check on the byte count.
    if (reply.error.isEmpty() && !reply.image.isNull()) {
        const QImage image = reply.image.convertToFormat(QImage::Format_RGB32);
        width = image.width();
        height = image.height();
        const qsizetype row = qsizetype(width) * 4;
        pixels.resize(row * height);
        for (int y = 0; y < height; ++y) {
            std::memcpy(pixels.data() + row * y, image.constScanLine(y), size_t(row));
        }
    }
    QByteArray body;
    QDataStream stream(&body, QIODevice::WriteOnly);
    stream.setVersion(kRenderStreamVersion);
    // An error overrides inCanvas, since takeReply refuses a reply that claims both.
    stream << reply.id << reply.error << width << height << pixels << (reply.error.isEmpty() && reply.inCanvas);
    return renderFrame(body);
}

std::optional<PdfRenderHelper::Reply> PdfRenderHelper::takeReply(QByteArray& buffer)
{
    if (buffer.size() < 4) {
        return std::nullopt;
    }
    const quint32 length = qFromBigEndian<quint32>(buffer.constData());
    // Checked before waiting for the body, or a garbled length would keep the buffer growing for a
    // frame that never completes.
    if (length > kRenderFrameLimit) {
        throw std::runtime_error("a reply longer than any render");
    }
    if (buffer.size() < qsizetype(4 + length)) {
        return std::nullopt;
    }
    const QByteArray body = buffer.mid(4, length);
    // Removes this frame alone; bytes of the next reply stay at the front for the next call.
    buffer.remove(0, 4 + length);
    QDataStream stream(body);
    stream.setVersion(kRenderStreamVersion);
    Reply reply;
    qint32 width = 0;
    qint32 height = 0;
    QByteArray pixels;
    stream >> reply.id >> reply.error >> width >> height >> pixels >> reply.inCanvas;
    // The pixel count must match the size exactly, because the row copies below rely on it.
    if (stream.status() != QDataStream::Ok || width < 0 || height < 0 ||
        pixels.size() != qsizetype(width) * qsizetype(height) * 4 || (reply.inCanvas && !reply.error.isEmpty())) {
        throw std::runtime_error("a reply that cannot be read");
    }
    if (reply.error.isEmpty() && !reply.inCanvas) {
        if (width == 0 || height == 0) {
            throw std::runtime_error("a reply without an image");
        }
        reply.image = QImage(width, height, QImage::Format_RGB32);
        const qsizetype row = qsizetype(width) * 4;
        for (int y = 0; y < height; ++y) {
            std::memcpy(reply.image.scanLine(y), pixels.constData() + row * y, size_t(row));
        }
    }
    return reply;
}

int PdfRenderHelper::serve(QIODevice& in, QIODevice& out)
{
    // The bands of a render, and the renders of a plate, come one after another for one file.
    PdfRegionRenderer renderer;
    for (;;) {
        char head[4];
        // Input that ends before a length is complete is the normal end, so the exit code is 0;
        // ending inside a body gives 1.
        if (!readExactly(in, head, 4)) {
            return 0;
        }
        const quint32 length = qFromBigEndian<quint32>(head);
        if (length > kRenderFrameLimit) {
            return 1;
        }
        QByteArray body(qsizetype(length), Qt::Uninitialized);
        if (!readExactly(in, body.data(), length)) {
            return 1;
        }
        QDataStream stream(body);
        stream.setVersion(kRenderStreamVersion);
        Request request;
        qint32 page = 0;
        stream >> request.id >> request.path >> page >> request.fullSize >> request.clip >> request.canvasPath >> request.canvasOffset >>
            request.canvasStride;
        if (stream.status() != QDataStream::Ok) {
            return 1;
        }
        request.page = page;
        Reply reply;
        reply.id = request.id;
        try {
            // When the canvas cannot be used, the same renderer draws into an image of its own and
            // the rows travel in the reply.
            reply.inCanvas = !request.canvasPath.isEmpty() && drawInCanvas(renderer, request);
            if (!reply.inCanvas) {
                reply.image = renderer.draw(request.path, request.page, request.fullSize, request.clip);
            }
        } catch (const std::exception& error) {
            reply.error = QString::fromUtf8(error.what());
        }
        const QByteArray frame = replyFrame(reply);
        if (out.write(frame) != frame.size()) {
            return 1;
        }
        // File devices buffer what is written. Without the flush the reply could stay here while
        // this loop blocks on the next request and the other side waits for the answer.
        if (auto* file = qobject_cast<QFileDevice*>(&out)) {
            file->flush();
        }
    }
}

} // namespace qm
