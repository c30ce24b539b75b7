#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

class QIODevice;

namespace qm {

// The helper program's side of PdfRenderWorkers, and the frames both sides exchange over the
// helper's standard input and output: a request names a file, a page, the page's full pixel size
// and the part wanted; the reply carries that part as RGB32 rows, or why it could not be drawn.
// A request may instead name a canvas, a file both processes map: the part is drawn there, at the
// offset given, and the reply only says so (a band's megabytes through a pipe cost more than
// drawing a thin edge band). Each frame is its length (4 bytes) and a QDataStream body.
class PdfRenderHelper {
public:
    struct Request {
        quint64 id = 0;
        QString path;
        int page = 0;
        QSize fullSize;
        QRect clip;
        // Empty: the rows come back in the reply.
        QString canvasPath = {};
        // Where the part's first row starts in the canvas, and the bytes from one row to the next.
        qint64 canvasOffset = 0;
        qint64 canvasStride = 0;
    };
    struct Reply {
        quint64 id = 0;
        // Empty when the image is there.
        QString error;
        QImage image;
        // The part was drawn in the request's canvas; image is null.
        bool inCanvas = false;
    };

    static QByteArray requestFrame(const Request& request);
    static QByteArray replyFrame(const Reply& reply);
    // Takes the first whole reply off the front of buffer; nullopt while it is incomplete. A
    // frame that cannot be read throws std::runtime_error.
    static std::optional<Reply> takeReply(QByteArray& buffer);

    // The helper program's loop: answers requests from in on out, in order, until in ends or
    // carries something that is not a request. Returns the process's exit code.
    static int serve(QIODevice& in, QIODevice& out);
};

} // namespace qm
