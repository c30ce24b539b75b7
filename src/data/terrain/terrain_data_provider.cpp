#include "data/terrain/terrain_data_provider.h"

#include "core/log/app_logger.h"
#include "core/database/database.h"
#include "core/database/downloaded_database.h"
#include "core/utils/run_in_worker.h"

#include <QFileInfo>
#include <QtEndian>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace qm {
namespace {

// What the worker hands back: everything read from the file, or why it could not be.
struct LoadedGrid {
    std::shared_ptr<Database> db;
    TerrainGridHeader header;
    std::vector<qint16> grid;
    QString error;
};

std::shared_ptr<LoadedGrid> readGrid(const QString& path)
{
    auto out = std::make_shared<LoadedGrid>();
    try {
        // A downloaded file: a view in place of the grid would keep the read going for ever.
        DownloadedDatabase::check(path, QStringLiteral("The terrain database"),
                                  {.tables = {{QStringLiteral("elevation_grid"),
                                               {QStringLiteral("id"), QStringLiteral("lat_min"), QStringLiteral("lon_min"), QStringLiteral("lat_max"),
                                                QStringLiteral("lon_max"), QStringLiteral("rows"), QStringLiteral("cols"),
                                                QStringLiteral("resolution_arcsec"), QStringLiteral("grid_data")}}}});
        out->db = Database::open(path, Database::OpenMode::readOnly);
        Database& db = *out->db;
        const auto header = db.queryOne(QStringLiteral(
            "SELECT lat_min, lon_min, lat_max, lon_max, rows, cols, resolution_arcsec FROM elevation_grid WHERE id = 1"));
        if (!header) {
            throw TerrainLoadException(QStringLiteral("Terrain database has no elevation grid"));
        }
        TerrainGridHeader& h = out->header;
        h.latMin = header->real(QStringLiteral("lat_min"));
        h.lonMin = header->real(QStringLiteral("lon_min"));
        h.latMax = header->real(QStringLiteral("lat_max"));
        h.lonMax = header->real(QStringLiteral("lon_max"));
        h.rows = header->integer(QStringLiteral("rows"));
        h.cols = header->integer(QStringLiteral("cols"));
        h.resolutionArcsec = header->real(QStringLiteral("resolution_arcsec"));

        // Nonsense here would turn every index computation into garbage (or a division by zero).
        const bool boundsOk = std::isfinite(h.latMin) && std::isfinite(h.lonMin) && std::isfinite(h.latMax)
            && std::isfinite(h.lonMax) && h.latMin <= h.latMax && h.lonMin <= h.lonMax;
        if (!boundsOk || !(h.resolutionArcsec > 0.0) || !std::isfinite(h.resolutionArcsec)) {
            throw TerrainLoadException(QStringLiteral("Terrain grid has invalid bounds or resolution"));
        }
        // The largest blob SQLite can hold is below 2^31 bytes; this keeps rows × cols × 2 exact.
        constexpr qint64 kMaxDimension = std::numeric_limits<qint32>::max();
        if (h.rows < 1 || h.cols < 1 || h.rows > kMaxDimension || h.cols > kMaxDimension) {
            throw TerrainLoadException(QStringLiteral("Terrain grid has invalid dimensions: %1x%2").arg(h.rows).arg(h.cols));
        }

        const qint64 expected = h.rows * h.cols * 2;
        const auto lengthRow = db.queryOne(QStringLiteral("SELECT length(grid_data) as len FROM elevation_grid WHERE id = 1"));
        const qint64 length = lengthRow && !lengthRow->isNull(QStringLiteral("len")) ? lengthRow->integer(QStringLiteral("len")) : 0;
        if (length != expected) {
            throw TerrainLoadException(QStringLiteral("Grid data size mismatch: expected %1, got %2").arg(expected).arg(length));
        }

        out->grid.resize(static_cast<std::size_t>(h.rows * h.cols));
        char* target = reinterpret_cast<char*>(out->grid.data());
        qint64 offset = 0;
        while (offset < length) {
            const qint64 size = std::min(TerrainDataProvider::kChunkBytes, length - offset);
            const auto chunkRow = db.queryOne(QStringLiteral("SELECT SUBSTR(grid_data, ?, ?) as chunk FROM elevation_grid WHERE id = 1"),
                                              {offset + 1, size});
            const QByteArray chunk = chunkRow ? chunkRow->blob(QStringLiteral("chunk")) : QByteArray();
            if (chunk.size() != size) {
                throw TerrainLoadException(QStringLiteral("Grid data read failed at byte %1: expected %2, got %3").arg(offset + 1).arg(size).arg(chunk.size()));
            }
            std::memcpy(target + offset, chunk.constData(), static_cast<std::size_t>(size));
            offset += size;
        }
        // The file is little-endian; a no-op on little-endian hosts.
        qFromLittleEndian<qint16>(out->grid.data(), static_cast<qsizetype>(out->grid.size()), out->grid.data());
    } catch (const std::exception& e) {
        out->error = QString::fromUtf8(e.what());
        out->db.reset();
        out->grid = {};
    }
    return out;
}

double tileYToLat(double t, double n)
{
    const double c = M_PI * (1.0 - 2.0 * t / n);
    const double sinh = (std::exp(c) - std::exp(-c)) / 2.0;
    return std::atan(sinh) * 180.0 / M_PI;
}

} // namespace

TerrainDataProvider::TerrainDataProvider() = default;

TerrainDataProvider::~TerrainDataProvider() = default;

QCoro::Task<void> TerrainDataProvider::initialize(const QString& path)
{
    if (m_loaded) {
        co_return;
    }
    if (!QFileInfo::exists(path)) {
        throw TerrainLoadException(QStringLiteral("Terrain database not found: %1").arg(path));
    }
    AppLogger::debug(QStringLiteral("Terrain"), QStringLiteral("Opening database at %1").arg(path));
    // Reading tens of megabytes through SQLite must not stall the UI thread.
    // A named task: GCC 12 destroys some temporaries of a co_await expression twice.
    auto reading = runInWorker([path] { return readGrid(path); });
    const std::shared_ptr<LoadedGrid> loaded = co_await std::move(reading);
    if (!loaded->error.isEmpty()) {
        throw TerrainLoadException(loaded->error);
    }
    m_db = std::move(loaded->db);
    m_header = loaded->header;
    m_grid = std::move(loaded->grid);
    m_loaded = true;
    const qint64 bytes = m_header.rows * m_header.cols * 2;
    AppLogger::debug(QStringLiteral("Terrain"), QStringLiteral("Loaded %1x%2 grid (%3MB), bounds: %4,%5 to %6,%7")
                                                     .arg(m_header.rows)
                                                     .arg(m_header.cols)
                                                     .arg(bytes / kChunkBytes)
                                                     .arg(m_header.latMin)
                                                     .arg(m_header.lonMin)
                                                     .arg(m_header.latMax)
                                                     .arg(m_header.lonMax));
}

std::optional<int> TerrainDataProvider::getElevationAt(LatLng position) const
{
    if (!m_loaded) {
        return std::nullopt;
    }
    const double lat = position.latitude;
    const double lon = position.longitude;
    if (lat < m_header.latMin || lat > m_header.latMax || lon < m_header.lonMin || lon > m_header.lonMax) {
        return std::nullopt;
    }
    const double res = resolutionDeg();
    const double row = std::floor((m_header.latMax - lat) / res);
    const double col = std::floor((lon - m_header.lonMin) / res);
    // Written so that a NaN position fails too.
    if (!(row >= 0 && row < static_cast<double>(m_header.rows) && col >= 0 && col < static_cast<double>(m_header.cols))) {
        return std::nullopt;
    }
    const qint16 value = m_grid[static_cast<std::size_t>(static_cast<qint64>(row) * m_header.cols + static_cast<qint64>(col))];
    if (value == kNoData) {
        return std::nullopt;
    }
    return value;
}

std::optional<TerrainDataProvider::TileSamples> TerrainDataProvider::getElevationsForTile(int z, int x, int y) const
{
    if (!m_loaded) {
        return std::nullopt;
    }
    const double n = std::ldexp(1.0, z);
    const double north = tileYToLat(y, n);
    const double south = tileYToLat(y + 1.0, n);
    const double west = x / n * 360.0 - 180.0;
    const double east = (x + 1.0) / n * 360.0 - 180.0;
    if (north < m_header.latMin || south > m_header.latMax || east < m_header.lonMin || west > m_header.lonMax) {
        return std::nullopt;
    }

    // Each sample row shares one grid row and each sample column one grid column: 128 index
    // computations serve the 4,096 samples.
    const double res = resolutionDeg();
    std::array<qint64, kTileGrid> gridRows;
    std::array<qint64, kTileGrid> gridCols;
    for (int i = 0; i < kTileGrid; ++i) {
        const double lat = north - i * (north - south) / kTileGrid;
        const double row = std::floor((m_header.latMax - lat) / res);
        gridRows[i] = row >= 0 && row < static_cast<double>(m_header.rows) ? static_cast<qint64>(row) : -1;
        const double lon = west + i * (east - west) / kTileGrid;
        const double col = std::floor((lon - m_header.lonMin) / res);
        gridCols[i] = col >= 0 && col < static_cast<double>(m_header.cols) ? static_cast<qint64>(col) : -1;
    }

    TileSamples samples(kTileSampleCount, kNoData);
    for (int i = 0; i < kTileGrid; ++i) {
        if (gridRows[i] < 0) {
            continue;
        }
        const qint16* rowData = m_grid.data() + gridRows[i] * m_header.cols;
        qint16* out = samples.data() + i * kTileGrid;
        for (int j = 0; j < kTileGrid; ++j) {
            if (gridCols[j] >= 0) {
                out[j] = rowData[gridCols[j]];
            }
        }
    }
    return samples;
}

QCoro::Task<void> TerrainDataProvider::close()
{
    m_db.reset();
    m_grid = {};
    m_loaded = false;
    co_return;
}

} // namespace qm
