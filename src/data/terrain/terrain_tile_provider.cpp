#include "data/terrain/terrain_tile_provider.h"

#include "core/log/app_logger.h"
#include "core/utils/run_in_worker.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace qm {

struct TerrainTileProvider::Shared {
    std::shared_ptr<TerrainDataProvider> terrain;
    AltitudeBand band;
    LruCache<QString, QByteArray> cache{kMaxCachedTiles};
};

namespace {

constexpr double kSunAzimuthRad = 5.497787143782138; // 315°
const double kSunAltitudeSin = std::sin(M_PI / 4);
const double kSunAltitudeCos = std::cos(M_PI / 4);

std::atomic<int> g_nextInstance{1};

QString tileKey(int z, int x, int y, const AltitudeBand& band)
{
    return QStringLiteral("%1_%2_%3_%4").arg(z).arg(x).arg(y).arg(band.altitudeFt ? QString::number(*band.altitudeFt) : QStringLiteral("null"));
}

QImage transparentPixel()
{
    QImage image(1, 1, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    return image;
}

// Wraps the pixel bytes without copying them; the image keeps its own reference.
QImage imageFromPixels(const QByteArray& pixels)
{
    if (pixels.size() != TerrainTileProvider::kPixelBytes) {
        throw std::runtime_error("unexpected pixel buffer size " + std::to_string(pixels.size()));
    }
    auto* keep = new QByteArray(pixels);
    return QImage(reinterpret_cast<const uchar*>(keep->constData()), TerrainTileProvider::kTileSize, TerrainTileProvider::kTileSize,
                  TerrainTileProvider::kTileSize * 4, QImage::Format_RGBA8888, [](void* p) { delete static_cast<QByteArray*>(p); }, keep);
}

quint32 packRgba(int r, int g, int b, int a)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(r), static_cast<unsigned char>(g), static_cast<unsigned char>(b),
                                    static_cast<unsigned char>(a)};
    quint32 packed;
    std::memcpy(&packed, bytes, 4);
    return packed;
}

quint32 hillshadeColour(const qint16* samples, int size, int i, int j)
{
    const int v = samples[i * size + j];
    if (v == TerrainDataProvider::kNoData) {
        return 0;
    }
    const auto neighbour = [&](int row, int col) {
        if (row < 0 || row >= size || col < 0 || col >= size) {
            return v;
        }
        const int n = samples[row * size + col];
        return n == TerrainDataProvider::kNoData ? v : n;
    };
    const double dx = neighbour(i, j + 1) - neighbour(i, j - 1);
    const double dy = neighbour(i + 1, j) - neighbour(i - 1, j);
    const double slope = std::atan(std::sqrt(dx * dx + dy * dy) / 200.0);
    const double aspect = std::atan2(-dy, dx);
    double shade = std::cos(slope) * kSunAltitudeSin + std::sin(slope) * kSunAltitudeCos * std::cos(kSunAzimuthRad - aspect);
    shade = std::clamp(shade, 0.0, 1.0);
    const int green = static_cast<int>(shade * 160) + 60;
    const int red = std::clamp(static_cast<int>(green * 1.05), 0, 255);
    const int blue = std::clamp(static_cast<int>(green * 0.92), 0, 255);
    return packRgba(red, green, blue, 100);
}

quint32 awarenessColour(int v, int altitudeFt)
{
    static const quint32 red = packRgba(220, 38, 38, 128);
    static const quint32 amber = packRgba(234, 179, 8, 128);
    if (v == TerrainDataProvider::kNoData) {
        return 0;
    }
    if (v >= altitudeFt - 100) {
        return red;
    }
    if (v >= altitudeFt - 1000) {
        return amber;
    }
    return 0;
}

// The render itself, apart from the members so that a late finish never touches a destroyed
// provider.
QCoro::Task<std::optional<QByteArray>> renderShared(std::shared_ptr<TerrainTileProvider::Shared> shared, int z, int x, int y, AltitudeBand band)
{
    const QString key = tileKey(z, x, y, band);
    if (const QByteArray* cached = shared->cache.get(key)) {
        co_return *cached;
    }
    std::optional<TerrainDataProvider::TileSamples> samples;
    if (shared->terrain) {
        samples = shared->terrain->getElevationsForTile(z, x, y);
    }
    if (!samples) {
        co_return std::nullopt;
    }
    TileRenderParams params{std::move(*samples), TerrainDataProvider::kTileGrid, 4, band.altitudeFt};
    // The task is a named local: GCC 12 destroys some temporaries of a co_await expression twice.
    auto rendering = runInWorker([params = std::move(params)] { return TerrainTileProvider::renderPixels(params); });
    QByteArray pixels = co_await std::move(rendering);
    // A tile of a band that has since changed lands under its old key, which nothing asks for any
    // more; it ages out.
    shared->cache.put(key, pixels);
    co_return pixels;
}

QCoro::Task<QImage> loadShared(std::shared_ptr<TerrainTileProvider::Shared> shared, int z, int x, int y, AltitudeBand band)
{
    try {
        const std::optional<QByteArray> pixels = co_await renderShared(std::move(shared), z, x, y, band);
        if (!pixels) {
            co_return transparentPixel();
        }
        co_return imageFromPixels(*pixels);
    } catch (const std::exception& e) {
        AppLogger::debug(QStringLiteral("Terrain"), QStringLiteral("Failed to render tile z=%1 x=%2 y=%3: %4").arg(z).arg(x).arg(y).arg(QString::fromUtf8(e.what())));
    }
    co_return transparentPixel();
}

} // namespace

TerrainTileProvider::TerrainTileProvider(std::shared_ptr<TerrainDataProvider> terrain) : m_shared(std::make_shared<Shared>())
{
    m_shared->terrain = std::move(terrain);
    m_instance = g_nextInstance++;
}

TerrainTileProvider::~TerrainTileProvider() = default;

QString TerrainTileProvider::cacheKey() const
{
    return QStringLiteral("terrain/%1/%2").arg(m_instance).arg(m_shared->band.altitudeFt ? QString::number(*m_shared->band.altitudeFt) : QStringLiteral("null"));
}

QCoro::Task<QImage> TerrainTileProvider::loadTile(TileCoordinates tile) { return getImage(tile).loadAsync(); }

TerrainTileImageProvider TerrainTileProvider::getImage(TileCoordinates tile) const
{
    return TerrainTileImageProvider(m_shared, tile.z, tile.x, tile.y, m_shared->band);
}

bool TerrainTileProvider::updateAltitude(std::optional<double> altitudeFt)
{
    const AltitudeBand band = AltitudeBand::fromAltitude(altitudeFt);
    if (band == m_shared->band) {
        return false;
    }
    m_shared->band = band;
    m_shared->cache.clear();
    return true;
}

const AltitudeBand& TerrainTileProvider::band() const { return m_shared->band; }

void TerrainTileProvider::clearCache() { m_shared->cache.clear(); }

int TerrainTileProvider::cachedTileCount() const { return static_cast<int>(m_shared->cache.size()); }

QCoro::Task<std::optional<QByteArray>> TerrainTileProvider::renderTilePixels(int z, int x, int y, AltitudeBand band)
{
    return renderShared(m_shared, z, x, y, band);
}

QByteArray TerrainTileProvider::renderPixels(const TileRenderParams& params)
{
    const int size = params.gridSize;
    const int scale = params.scale;
    if (size < 1 || scale < 1 || params.samples.size() != static_cast<std::size_t>(size) * size) {
        throw std::invalid_argument("tile samples do not match the grid size");
    }
    const int width = size * scale;
    QByteArray pixels(static_cast<qsizetype>(width) * width * 4, '\0');
    auto* out = reinterpret_cast<quint32*>(pixels.data());
    const qint16* samples = params.samples.data();
    for (int i = 0; i < size; ++i) {
        quint32* blockRow = out + static_cast<qsizetype>(i) * scale * width;
        for (int j = 0; j < size; ++j) {
            const quint32 colour = params.altitudeFt ? awarenessColour(samples[i * size + j], *params.altitudeFt) : hillshadeColour(samples, size, i, j);
            if (colour == 0) {
                continue;
            }
            std::fill_n(blockRow + j * scale, scale, colour);
        }
        // The block's first pixel row is complete; the others repeat it.
        for (int r = 1; r < scale; ++r) {
            std::memcpy(blockRow + static_cast<qsizetype>(r) * width, blockRow, static_cast<std::size_t>(width) * 4);
        }
    }
    return pixels;
}

TerrainTileImageProvider::TerrainTileImageProvider(std::shared_ptr<TerrainTileProvider::Shared> shared, int z, int x, int y, AltitudeBand band)
    : m_shared(std::move(shared)), m_z(z), m_x(x), m_y(y), m_band(band)
{
}

QCoro::Task<QImage> TerrainTileImageProvider::loadAsync() const { return loadShared(m_shared, m_z, m_x, m_y, m_band); }

size_t qHash(const TerrainTileImageProvider& image, size_t seed)
{
    return qHashMulti(seed, image.z(), image.x(), image.y(), image.band());
}

} // namespace qm
