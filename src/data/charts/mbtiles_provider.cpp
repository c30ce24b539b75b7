#include "data/charts/mbtiles_provider.h"

#include "core/database/database.h"
#include "core/database/downloaded_database.h"
#include "core/log/app_logger.h"
#include "core/utils/run_in_worker.h"
#include "platform/map/tile_decoder.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QHash>

namespace qm {
namespace {

constexpr qsizetype kMinDecodedBytes = 1000;
// Chart tiles run to tens or hundreds of kilobytes; a blob of many megabytes is no tile.
constexpr qint64 kMaxTileBytes = 4 * 1024 * 1024;

std::optional<int> integerValue(const SqlValue& value)
{
    if (value.isInteger()) {
        return static_cast<int>(value.integer());
    }
    if (value.isText()) {
        bool ok = false;
        const int v = value.text().trimmed().toInt(&ok);
        if (ok) {
            return v;
        }
    }
    return std::nullopt;
}

// A real chart holds a dozen metadata entries; more are not read.
constexpr int kMaxMetadataRows = 1'000;

// What a chart file must be before it is opened for tiles: a recursive view in place of "tiles"
// would hang every tile query, a metadata view of millions of rows the set-up.
void checkChartFile(const QString& path)
{
    DownloadedDatabase::Rules rules;
    rules.tables = {{QStringLiteral("metadata"), {QStringLiteral("name"), QStringLiteral("value")}},
                    {QStringLiteral("tiles"), {QStringLiteral("zoom_level"), QStringLiteral("tile_column"), QStringLiteral("tile_row"),
                                               QStringLiteral("tile_data")}}};
    try {
        DownloadedDatabase::check(path, QStringLiteral("Chart file ") + QFileInfo(path).fileName(), rules);
    } catch (const DatabaseError& e) {
        throw MBTilesException(e.message());
    }
}

struct Metadata {
    std::optional<QString> format;
    std::optional<int> minZoom;
    std::optional<int> maxZoom;
};

// Reads metadata and tile counts on its own connection: counting scans the whole file.
Metadata readMetadata(const QString& path)
{
    Metadata meta;
    std::unique_ptr<Database> db;
    try {
        db = Database::open(path, Database::OpenMode::readOnly);
    } catch (const DatabaseError& e) {
        AppLogger::warning(QStringLiteral("MBTiles"), QStringLiteral("Error reading MBTiles metadata: ") + e.message());
        return meta;
    }
    try {
        const auto rows = db->query(QStringLiteral("SELECT name, value FROM metadata LIMIT %1").arg(kMaxMetadataRows));
        AppLogger::debug(QStringLiteral("MBTiles"), QStringLiteral("Metadata entries: ") + QString::number(rows.size()));
        for (const Row& row : rows) {
            const SqlValue name = row.value(QStringLiteral("name"));
            const SqlValue value = row.value(QStringLiteral("value"));
            const QString key = name.isText() ? name.text() : name.toDisplayString();
            AppLogger::debug(QStringLiteral("MBTiles"), QStringLiteral("Metadata ") + key + QStringLiteral(" = ") + value.toDisplayString());
            if (key == QLatin1String("format")) {
                meta.format = value.isText() ? value.text() : value.toDisplayString();
            } else if (key == QLatin1String("minzoom")) {
                meta.minZoom = integerValue(value);
            } else if (key == QLatin1String("maxzoom")) {
                meta.maxZoom = integerValue(value);
            }
        }
    } catch (const std::exception& e) {
        AppLogger::warning(QStringLiteral("MBTiles"), QStringLiteral("Error reading MBTiles metadata: ") + QString::fromUtf8(e.what()));
    }
    try {
        const auto total = db->queryOne(QStringLiteral("SELECT COUNT(*) as count FROM tiles"));
        AppLogger::debug(QStringLiteral("MBTiles"), QStringLiteral("Total tiles in database: ") + (total ? total->value(QStringLiteral("count")).toDisplayString() : QStringLiteral("0")));
        const auto levels = db->query(QStringLiteral("SELECT zoom_level, COUNT(*) as count FROM tiles GROUP BY zoom_level ORDER BY zoom_level"));
        for (const Row& row : levels) {
            AppLogger::debug(QStringLiteral("MBTiles"), QStringLiteral("Zoom ") + row.value(QStringLiteral("zoom_level")).toDisplayString() + QStringLiteral(": ") + row.value(QStringLiteral("count")).toDisplayString() + QStringLiteral(" tiles"));
        }
    } catch (const std::exception& e) {
        AppLogger::warning(QStringLiteral("MBTiles"), QStringLiteral("Error querying tile counts: ") + QString::fromUtf8(e.what()));
    }
    return meta;
}

QString optionalText(const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); }
QString optionalText(const std::optional<int>& v) { return v ? QString::number(*v) : QStringLiteral("null"); }

} // namespace

MBTilesTileProvider::MBTilesTileProvider(QString path) : m_path(std::move(path))
{
    static QAtomicInteger<quint64> serial;
    m_cacheKey = QStringLiteral("mbtiles:%1#%2").arg(m_path).arg(++serial);
}

MBTilesTileProvider::~MBTilesTileProvider() = default;

QCoro::Task<void> MBTilesTileProvider::initialize()
{
    if (m_initialized) {
        co_return;
    }
    // The caller's reference may be the only one: keep the reader alive across the wait.
    const auto keep = weak_from_this().lock();
    AppLogger::debug(QStringLiteral("MBTiles"), QStringLiteral("Initializing provider for ") + m_path);
    const QFileInfo file(m_path);
    if (!file.exists()) {
        throw MBTilesException(QStringLiteral("MBTiles file not found: ") + m_path);
    }
    AppLogger::debug(QStringLiteral("MBTiles"), QStringLiteral("File exists, size=%1 bytes").arg(file.size()));
    if (!m_database) {
        const int checked = m_generation;
        auto checking = runInWorker([path = m_path] { checkChartFile(path); });
        co_await std::move(checking);
        // Closed, or set up by another call, while the file was checked.
        if (checked != m_generation || m_initialized || m_database) {
            co_return;
        }
        m_database = Database::open(m_path, Database::OpenMode::readOnly);
        // Reads only, one query per tile: keeping the shared lock between queries (nobody writes
        // the file in place; an update replaces it after close) spares SQLite's lock and change
        // checks per query, and the memory map a read call per overflow page of a tile.
        try {
            m_database->query(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
            m_database->query(QStringLiteral("PRAGMA mmap_size = 268435456"));
        } catch (const DatabaseError&) {
        }
    }
    const int generation = m_generation;
    const QString path = m_path;
    auto reading = runInWorker([path] { return readMetadata(path); });
    const Metadata meta = co_await std::move(reading);
    if (generation != m_generation || !m_database) {
        // Closed while the metadata was read: stays closed.
        co_return;
    }
    m_format = meta.format;
    m_minZoom = meta.minZoom;
    m_maxZoom = meta.maxZoom;
    m_initialized = true;
    AppLogger::debug(QStringLiteral("MBTiles"), QStringLiteral("Initialization complete - format=") + optionalText(m_format) + QStringLiteral(", minZoom=") + optionalText(m_minZoom) + QStringLiteral(", maxZoom=") + optionalText(m_maxZoom));
}

std::optional<QByteArray> MBTilesTileProvider::getTileData(int z, int x, int y)
{
    if (!m_initialized || !m_database) {
        return std::nullopt;
    }
    if (z < 0 || z > 63) {
        return std::nullopt;
    }
    const qint64 tmsY = static_cast<qint64>((quint64(1) << z) - 1 - static_cast<quint64>(static_cast<qint64>(y)));
    try {
        // The size is asked first and an oversized blob never read: SQLite gives a blob's length
        // from its record header without loading it.
        const auto row = m_database->queryOne(
            QStringLiteral("SELECT length(tile_data) AS size, CASE WHEN length(tile_data) <= ? THEN tile_data END AS tile_data "
                           "FROM tiles WHERE zoom_level = ? AND tile_column = ? AND tile_row = ?"),
            {static_cast<long long>(kMaxTileBytes), z, x, static_cast<long long>(tmsY)});
        if (row && row->value(QStringLiteral("size")).isInteger()
            && row->value(QStringLiteral("size")).integer() > kMaxTileBytes) {
            AppLogger::warning(QStringLiteral("MBTiles"), QStringLiteral("Tile (%1/%2/%3) of %4 bytes is over the %5 byte limit: skipped")
                                                              .arg(z).arg(x).arg(y).arg(row->value(QStringLiteral("size")).integer()).arg(kMaxTileBytes));
            return std::nullopt;
        }
        if (row) {
            const SqlValue data = row->value(QStringLiteral("tile_data"));
            if (!data.isNull()) {
                QByteArray bytes = data.isBlob() ? data.blob() : data.isText() ? data.text().toUtf8() : QByteArray();
                return bytes;
            }
        }
    } catch (const std::exception& e) {
        AppLogger::warning(QStringLiteral("MBTiles"), QStringLiteral("Error getting tile (%1/%2/%3): ").arg(z).arg(x).arg(y) + QString::fromUtf8(e.what()));
    }
    return std::nullopt;
}

MBTilesImageProvider MBTilesTileProvider::getImage(const TileCoordinates& tile)
{
    return MBTilesImageProvider(shared_from_this(), tile.z, tile.x, tile.y);
}

void MBTilesTileProvider::close()
{
    ++m_generation;
    m_database.reset();
    m_initialized = false;
}

QCoro::Task<QImage> MBTilesTileProvider::loadTile(TileCoordinates tile)
{
    return MBTilesImageProvider::loadDecoded(*this, tile.z, tile.x, tile.y);
}

MBTilesImageProvider::MBTilesImageProvider(std::shared_ptr<MBTilesTileProvider> provider, int z, int x, int y)
    : m_provider(std::move(provider)), m_z(z), m_x(x), m_y(y)
{
}

QImage MBTilesImageProvider::createTransparentTile()
{
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QCoro::Task<QImage> MBTilesImageProvider::loadDecoded(MBTilesTileProvider& provider, int z, int x, int y)
{
    std::optional<QByteArray> bytes;
    try {
        bytes = provider.getTileData(z, x, y);
    } catch (...) {
        co_return QImage();
    }
    if (!bytes || bytes->size() < kMinDecodedBytes) {
        // Short blobs are placeholders, never decoded.
        co_return QImage();
    }
    struct Decoded {
        QImage image;
        QString error;
    };
    // The task is made outside the co_await expression: GCC 12 destroys a lambda temporary
    // inside it twice.
    auto decoding = runInWorker([data = *bytes] {
        Decoded d;
        d.image = TileDecoder::decode(data, &d.error);
        return d;
    });
    const Decoded decoded = co_await std::move(decoding);
    if (decoded.image.isNull()) {
        AppLogger::warning(QStringLiteral("MBTiles"), QStringLiteral("Failed to decode tile z=%1 x=%2 y=%3: ").arg(z).arg(x).arg(y) + decoded.error);
    }
    co_return decoded.image;
}

QCoro::Task<QImage> MBTilesImageProvider::loadImage() const
{
    const QImage image = co_await loadDecoded(*m_provider, m_z, m_x, m_y);
    co_return image.isNull() ? createTransparentTile() : image;
}

size_t qHash(const MBTilesImageProvider& key, size_t seed) noexcept
{
    return qHashMulti(seed, key.provider(), key.z(), key.x(), key.y());
}

} // namespace qm
