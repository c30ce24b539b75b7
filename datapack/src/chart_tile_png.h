#pragma once

#include <QByteArray>
#include <QImage>

namespace qm::datapack {

// A chart tile as the PNG bytes an MBTiles file stores. Chart readers take a tile of fewer than
// `kPlaceholderBytes` for a placeholder and draw it transparent, so a plain tile (open land or
// sea compresses to some 800 bytes) carries its attribution as text up to that size.
class ChartTilePng {
public:
    static constexpr qsizetype kPlaceholderBytes = 1000;
    static QByteArray encode(const QImage& image);
};

} // namespace qm::datapack
