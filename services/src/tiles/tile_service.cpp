#include "tiles/tile_service.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>

namespace qm::services {
namespace {

QString tilePath(int z, qint64 x, qint64 y) { return QStringLiteral("%1/%2/%3.png").arg(z).arg(x).arg(y); }

} // namespace

HostReply TileService::handle(const HttpRequest& request) const
{
    static const QRegularExpression pattern(QStringLiteral(R"(^/(\d{1,2})/(\d{1,8})/(\d{1,8})\.png$)"));
    const auto match = pattern.match(request.path);
    if (!match.hasMatch()) {
        return StaticFiles::notFound();
    }
    const int z = match.captured(1).toInt();
    const qint64 x = match.captured(2).toLongLong();
    const qint64 y = match.captured(3).toLongLong();
    // Web Mercator has 2^z tiles a side; zooms past 24 are no map's.
    if (z > 24 || x >= (qint64(1) << z) || y >= (qint64(1) << z)) {
        return StaticFiles::notFound();
    }
    HostReply direct = m_files.serve(request, tilePath(z, x, y));
    if (direct.reply.status != 404 || (request.method != "GET" && request.method != "HEAD")) {
        return direct;
    }
    HostReply cut = fromAncestor(z, x, y);
    if (request.method == "HEAD") {
        cut.reply.body.clear();
    }
    return cut;
}

HostReply TileService::fromAncestor(int z, qint64 x, qint64 y) const
{
    for (int up = 1; up <= kMaxOverzoom && up <= z; ++up) {
        const auto file = m_files.resolve(tilePath(z - up, x >> up, y >> up));
        if (!file) {
            continue;
        }
        QImage ancestor(*file);
        if (ancestor.isNull() || ancestor.width() != kTileSize || ancestor.height() != kTileSize) {
            break; // not a tile of ours: nothing is made up from it
        }
        // The part of the ancestor this tile covers, scaled up to a whole tile.
        const int side = kTileSize >> up;
        const qint64 mask = (qint64(1) << up) - 1;
        const QRect part(int(x & mask) * side, int(y & mask) * side, side, side);
        const QImage tile = ancestor.copy(part).scaled(kTileSize, kTileSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!tile.save(&buffer, "PNG")) {
            break;
        }
        ServiceReply reply;
        reply.contentType = QByteArrayLiteral("image/png");
        reply.body = png;
        return reply;
    }
    return StaticFiles::notFound();
}

} // namespace qm::services
