#pragma once

#include "platform/map/tile_provider.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace qm {

class Database;
class MBTilesImageProvider;

// An MBTiles file could not be used (missing file).
class MBTilesException : public std::runtime_error {
public:
    explicit MBTilesException(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// Reads the tiles of one MBTiles file (SQLite, read-only): table tiles(zoom_level, tile_column,
// tile_row, tile_data) with TMS rows (row 0 at the south), table metadata(name, value).
// Nothing is ever written to the file. Create it with std::make_shared: tile images keep their
// reader alive. UI thread; image decoding runs on a worker.
class MBTilesTileProvider : public TileProvider, public std::enable_shared_from_this<MBTilesTileProvider> {
public:
    explicit MBTilesTileProvider(QString path);
    ~MBTilesTileProvider() override;

    const QString& path() const { return m_path; }
    bool initialized() const { return m_initialized; }
    const std::optional<QString>& format() const { return m_format; }
    std::optional<int> minZoom() const { return m_minZoom; }
    std::optional<int> maxZoom() const { return m_maxZoom; }

    // Opens the file and reads its metadata and tile counts (the counting, a scan of the file,
    // runs on a worker). Does nothing when already initialised. Throws MBTilesException when the
    // file is missing, DatabaseError when SQLite cannot open it.
    QCoro::Task<void> initialize();
    // The encoded tile at map-view numbering (row 0 at the north); none when absent, closed or
    // unreadable.
    std::optional<QByteArray> getTileData(int z, int x, int y);
    MBTilesImageProvider getImage(const TileCoordinates& tile);
    // Closes the connection (when open) so the file can be replaced. Harmless when closed.
    void close();

    // Unique per reader, so two readers of one file never share cached images.
    QString cacheKey() const override { return m_cacheKey; }
    // A null image for a missing, short (under 1000 bytes) or undecodable tile.
    QCoro::Task<QImage> loadTile(TileCoordinates tile) override;

private:
    QString m_path;
    QString m_cacheKey;
    std::unique_ptr<Database> m_database;
    bool m_initialized = false;
    int m_generation = 0; // bumped by close(), so an initialisation in flight can tell
    std::optional<QString> m_format;
    std::optional<int> m_minZoom;
    std::optional<int> m_maxZoom;
};

// The image source of one tile of one reader. Equal when it is the very same reader and the
// same z, x, y, so images of different readers (even of one file) are never confused.
class MBTilesImageProvider {
public:
    MBTilesImageProvider(std::shared_ptr<MBTilesTileProvider> provider, int z, int x, int y);

    // Bytes under 1000 are not decoded; every failure gives the transparent tile: a chart tile
    // never shows as an error.
    QCoro::Task<QImage> loadImage() const;
    // A fully transparent 1 x 1 image.
    static QImage createTransparentTile();

    const MBTilesTileProvider* provider() const { return m_provider.get(); }
    int z() const { return m_z; }
    int x() const { return m_x; }
    int y() const { return m_y; }

    bool operator==(const MBTilesImageProvider& other) const
    {
        return m_provider == other.m_provider && m_z == other.m_z && m_x == other.m_x && m_y == other.m_y;
    }

private:
    friend class MBTilesTileProvider;
    // The decoded tile, or a null image where the transparent tile belongs. The provider is read
    // before the first wait and not touched after it.
    static QCoro::Task<QImage> loadDecoded(MBTilesTileProvider& provider, int z, int x, int y);

    std::shared_ptr<MBTilesTileProvider> m_provider;
    int m_z;
    int m_x;
    int m_y;
};

size_t qHash(const MBTilesImageProvider& key, size_t seed = 0) noexcept;

} // namespace qm
