#pragma once

#include "data_host/static_files.h"

namespace qm::services {

// Street-map tiles "/{z}/{x}/{y}.png" from the tile folder ("<z>/<x>/<y>.png"). The pack draws
// the close zooms over the 48 states only, so a tile the folder lacks is cut from its nearest
// drawn ancestor (up to 8 zooms up) and scaled up: the ocean and the land beyond the states, and
// zooms past the last drawn one, show the coarser map instead of nothing. 404 when no ancestor
// exists and for any other path.
class TileService {
public:
    static constexpr int kTileSize = 256;
    static constexpr int kMaxOverzoom = 8;

    explicit TileService(QString root) : m_files(std::move(root)) {}

    HostReply handle(const HttpRequest& request) const;

private:
    HostReply fromAncestor(int z, qint64 x, qint64 y) const;

    StaticFiles m_files;
};

} // namespace qm::services
