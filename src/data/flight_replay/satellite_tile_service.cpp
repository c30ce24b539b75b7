/*
 * Downloads fixed-zoom map tiles for a geographic box, decodes them to raw pixels and answers
 * colour queries by latitude and longitude. A fetch picks its tile list first, then runs it in
 * batches; each tile is requested, decoded through a worker and stored in a shared hash under its
 * key. Sampling repeats the same projection to find the key and the byte inside the tile, so
 * fetching and sampling must keep using the same two projection functions. The coroutines hold the
 * shared state rather than the service, and check its disposed flag after waits.
 */
#include "data/flight_replay/satellite_tile_service.h"

#include "core/log/app_logger.h"
#include "core/utils/clock.h"
#include "core/utils/run_in_worker.h"
#include "platform/map/tile_decoder.h"
#include "platform/network/http_request.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>

namespace qm {

// Owned jointly by the service and its running coroutines. The network manager lives here so that
// a request still in flight keeps its client after the service is destroyed.
struct SatelliteTileService::State {
    QNetworkAccessManager network;
    // Not owned: the clock must outlive running fetches too, not just the service.
    Clock* clock = nullptr;
    QString urlTemplate;
    Tiles tiles;
    bool disposed = false;
};

namespace {

// 2^12 = 4096 columns and as many rows.
constexpr int kSatelliteTilesPerAxis = 1 << SatelliteTileService::kZoom;

// Fractional column: the whole part picks the tile, the rest the place across it. Longitude 0
// gives 2048.0; 180 gives 4096.0, one past the last column.
double satelliteTileFx(double longitude) { return (longitude + 180.0) / 360.0 * kSatelliteTilesPerAxis; }

// Web Mercator row, counted from the north: the equator gives 2048.0 and northern latitudes give
// less.
double satelliteTileFy(double latitude)
{
    const double phi = latitude * std::numbers::pi / 180.0;
    return (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / std::numbers::pi) / 2.0 * kSatelliteTilesPerAxis;
}

int satelliteClampTile(double value)
{
    // Near the south pole the logarithm's argument can round to zero, which makes the row plus
    // infinity and so the last tile. NaN fails the comparison and gives 0.
    if (!std::isfinite(value)) {
        return value > 0 ? kSatelliteTilesPerAxis - 1 : 0;
    }
    return int(std::clamp(std::floor(value), 0.0, double(kSatelliteTilesPerAxis - 1)));
}

// Going through quint32 keeps a negative row from sign-extending over the column's half.
quint64 satelliteTileCode(int column, int row) { return (quint64(quint32(column)) << 32) | quint32(row); }

// Decodes a tile body into 256 x 256 RGBA bytes; empty when the bytes are not an image.
QByteArray satelliteRgbaPixels(const QByteArray& body, QString* error)
{
    QImage image = TileDecoder::decode(body, error);
    if (image.isNull()) {
        return {};
    }
    // Sampling computes offsets for a fixed 256 x 256 layout, so other sizes are stretched to it.
    if (image.width() != SatelliteTileService::kTileSize || image.height() != SatelliteTileService::kTileSize) {
        image = image.scaled(SatelliteTileService::kTileSize, SatelliteTileService::kTileSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    // Fixes the byte order in memory as R, G, B, A, which sampling reads by position.
    image.convertTo(QImage::Format_RGBA8888);
    QByteArray pixels;
    const int rowBytes = SatelliteTileService::kTileSize * 4;
    pixels.resize(qsizetype(rowBytes) * SatelliteTileService::kTileSize);
    for (int y = 0; y < SatelliteTileService::kTileSize; ++y) {
        // Copied row by row because QImage may pad its scan lines, while the stored tile has none.
        std::copy_n(image.constScanLine(y), rowBytes, pixels.data() + qsizetype(y) * rowBytes);
    }
    return pixels;
}

} // namespace

SatelliteTileService::SatelliteTileService(Clock& clock, QString urlTemplate) : m_state(std::make_shared<State>())
{
    m_state->clock = &clock;
    m_state->urlTemplate = std::move(urlTemplate);
}

SatelliteTileService::~SatelliteTileService()
{
    dispose();
}

QString SatelliteTileService::tileKey(int column, int row)
{
    return QStringLiteral("%1_%2_%3").arg(kZoom).arg(column).arg(row);
}

QCoro::Task<void> SatelliteTileService::fetchTile(std::shared_ptr<State> state, int column, int row)
{
    const QString key = SatelliteTileService::tileKey(column, row);
    // Tiles kept from an earlier fetch cost no new request.
    if (state->tiles.contains(key)) {
        co_return;
    }
    QString url = state->urlTemplate;
    url.replace(QStringLiteral("{z}"), QString::number(SatelliteTileService::kZoom))
        .replace(QStringLiteral("{y}"), QString::number(row))
        .replace(QStringLiteral("{x}"), QString::number(column));
    try {
        QNetworkRequest request{QUrl(url)};
        auto sending = sendHttpRequest(state->network, *state->clock, QByteArrayLiteral("GET"), request, {}, SatelliteTileService::kTimeoutMs);
        const HttpResponse response = co_await sending;
        if (response.status != 200 || state->disposed) {
            co_return;
        }
        const QByteArray body = response.body;
        // The worker gets its own copy of the body and never touches the state, which stays with
        // the calling thread.
        auto decoding = runInWorker([body] {
            QString error;
            QByteArray pixels = satelliteRgbaPixels(body, &error);
            if (pixels.isEmpty()) {
                throw std::runtime_error(("not an image: " + error).toStdString());
            }
            return pixels;
        });
        QByteArray pixels = co_await decoding;
        // Checked again because dispose may have run during decoding; storing now would refill the
        // cleared hash.
        if (!state->disposed) {
            state->tiles.insert(key, std::move(pixels));
        }
    } catch (const std::exception& e) {
        // Ending the failure here lets the other tiles of the batch carry on.
        AppLogger::debug(QStringLiteral("SatelliteTileService"),
                         QStringLiteral("failed to fetch tile %1: %2").arg(key, QString::fromUtf8(e.what())));
    }
}

int SatelliteTileService::lngToTileX(double longitude) { return int(std::floor(satelliteTileFx(longitude))); }

int SatelliteTileService::latToTileY(double latitude) { return int(std::floor(satelliteTileFy(latitude))); }

std::optional<QRgb> SatelliteTileService::sampleColorIn(const Tiles& tiles, double latitude, double longitude)
{
    const double fx = satelliteTileFx(longitude);
    const double fy = satelliteTileFy(latitude);
    // Converting a non-finite double to int is undefined, so such positions stop here.
    if (!std::isfinite(fx) || !std::isfinite(fy)) {
        return std::nullopt;
    }
    const double tx = std::floor(fx);
    const double ty = std::floor(fy);
    const auto found = tiles.constFind(tileKey(int(tx), int(ty)));
    if (found == tiles.constEnd()) {
        return std::nullopt;
    }
    const int px = std::clamp(int(std::floor((fx - tx) * kTileSize)), 0, kTileSize - 1);
    const int py = std::clamp(int(std::floor((fy - ty) * kTileSize)), 0, kTileSize - 1);
    // Four bytes a pixel, row after row: px 10, py 2 gives (2 * 256 + 10) * 4 = 2088.
    const qsizetype offset = (qsizetype(py) * kTileSize + px) * 4;
    const QByteArray& bytes = found.value();
    if (offset + 3 >= bytes.size()) {
        return std::nullopt;
    }
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + offset;
    return qRgb(p[0], p[1], p[2]);
}

std::vector<SatelliteTileService::TileId> SatelliteTileService::tilesToFetch(double south, double north, double west, double east,
                                                                             const std::vector<LatLng>& track)
{
    const int x0 = satelliteClampTile(satelliteTileFx(west));
    const int x1 = satelliteClampTile(satelliteTileFx(east));
    // Rows grow southwards, so the north edge gives the smaller one.
    const int y0 = satelliteClampTile(satelliteTileFy(north));
    const int y1 = satelliteClampTile(satelliteTileFy(south));
    std::vector<TileId> list;
    // A box whose west column lies past its east column, as one across the 180° meridian, yields
    // no tiles.
    if (x1 < x0 || y1 < y0) {
        return list;
    }
    const qint64 count = qint64(x1 - x0 + 1) * (y1 - y0 + 1);
    if (count <= kMaxTiles) {
        for (int x = x0; x <= x1; ++x) {
            for (int y = y0; y <= y1; ++y) {
                list.push_back({x, y});
            }
        }
        return list;
    }
    // Too many: grow outwards from the tiles under the track (in track order), ring by ring, so
    // the first kMaxTiles reached are the nearest; never walks the whole box.
    QSet<quint64> seen;
    std::deque<TileId> frontier;
    // Takes a tile once, if it is in the box and the limit is not reached. The set, the queue and
    // the result grow together.
    const auto visit = [&](int x, int y) {
        if (x < x0 || x > x1 || y < y0 || y > y1 || seen.size() >= kMaxTiles || seen.contains(satelliteTileCode(x, y))) {
            return;
        }
        seen.insert(satelliteTileCode(x, y));
        frontier.push_back({x, y});
        list.push_back({x, y});
    };
    for (const LatLng& p : track) {
        visit(satelliteClampTile(satelliteTileFx(p.longitude)), satelliteClampTile(satelliteTileFy(p.latitude)));
    }
    // No track point fell inside the box, so growth starts at its middle.
    if (list.empty()) {
        visit((x0 + x1) / 2, (y0 + y1) / 2);
    }
    // First in, first out: all starting tiles spread one step before any tile of the next ring
    // does.
    while (!frontier.empty() && seen.size() < kMaxTiles) {
        const TileId at = frontier.front();
        frontier.pop_front();
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                visit(at.column + dx, at.row + dy);
            }
        }
    }
    // Nearness decides only which tiles are chosen; the result has the same column order as a
    // small box.
    std::sort(list.begin(), list.end(), [](const TileId& a, const TileId& b) {
        return a.column != b.column ? a.column < b.column : a.row < b.row;
    });
    return list;
}

QCoro::Task<int> SatelliteTileService::fetchTilesForBounds(double south, double north, double west, double east, std::vector<LatLng> track,
                                                           Progress progress)
{
    // Only locals after a wait: the service may be destroyed meanwhile (the state stays).
    const std::shared_ptr<State> state = m_state;
    const std::vector<TileId> list = tilesToFetch(south, north, west, east, track);
    const int total = int(list.size());
    for (int start = 0; start < total && !state->disposed; start += kBatchSize) {
        // QCoro tasks start when called, so the whole batch is under way before the first await.
        // With 14 tiles, progress reports 6, 12, then 14.
        std::vector<QCoro::Task<void>> batch;
        for (int i = start; i < std::min(total, start + kBatchSize); ++i) {
            batch.push_back(fetchTile(state, list[std::size_t(i)].column, list[std::size_t(i)].row));
        }
        for (QCoro::Task<void>& task : batch) {
            co_await task;
        }
        if (progress && !state->disposed) {
            progress(std::min(total, start + kBatchSize), total);
        }
    }
    // Counts everything held, including tiles from earlier calls; 0 after dispose.
    co_return int(state->tiles.size());
}

bool SatelliteTileService::isReady() const { return !m_state->tiles.isEmpty(); }

void SatelliteTileService::dispose()
{
    // Never reset, so later fetches on this service request nothing.
    m_state->disposed = true;
    m_state->tiles.clear();
}

// The live hash, which running fetches still change; a worker needs its own copy.
const SatelliteTileService::Tiles& SatelliteTileService::tiles() const { return m_state->tiles; }

} // namespace qm
