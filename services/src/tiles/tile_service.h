#pragma once

#include "data_host/static_files.h"

#include <QRegularExpression>

namespace qm::services {

// Street-map tiles "/{z}/{x}/{y}.png" from the tile folder ("<z>/<x>/<y>.png"); 404 for a tile
// the folder lacks and for any other path.
class TileService {
public:
    explicit TileService(QString root) : m_files(std::move(root)) {}

    HostReply handle(const HttpRequest& request) const
    {
        static const QRegularExpression tilePath(QStringLiteral(R"(^/(\d{1,2})/(\d{1,8})/(\d{1,8})\.png$)"));
        const auto match = tilePath.match(request.path);
        if (!match.hasMatch()) {
            return StaticFiles::notFound();
        }
        return m_files.serve(request, QStringLiteral("%1/%2/%3.png").arg(match.captured(1), match.captured(2), match.captured(3)));
    }

private:
    StaticFiles m_files;
};

} // namespace qm::services
