#include "presentation/flight_replay/terrain_mesh_builder.h"

#include "data/terrain/terrain_data_provider.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qm {

namespace {

// Azimuth 315 degrees (north-west), 45 degrees above the horizon.
QVector3D meshSunDirection()
{
    const double az = 7 * std::numbers::pi / 4;
    const double el = std::numbers::pi / 4;
    return QVector3D(float(std::sin(az) * std::cos(el)), float(std::sin(el)), float(-std::cos(el) * std::cos(az))).normalized();
}

QVector3D meshVertexNormal(const std::vector<QVector3D>& v, int rows, int cols, int j, int k)
{
    const auto at = [&](int r, int c) { return v[std::size_t(r) * cols + c]; };
    const QVector3D north = at(j > 0 ? j - 1 : j, k);
    const QVector3D south = at(j < rows - 1 ? j + 1 : j, k);
    const QVector3D east = at(j, k < cols - 1 ? k + 1 : k);
    const QVector3D west = at(j, k > 0 ? k - 1 : k);
    const QVector3D n = QVector3D::crossProduct(south - north, east - west);
    const float length = n.length();
    return length > 0.0001f ? n / length : n;
}

} // namespace

QRgb TerrainMeshBuilder::elevationColor(double smallest, double largest, double elevationFt)
{
    const double v = std::clamp((elevationFt - smallest) / (largest - smallest), 0.0, 1.0);
    double r, g, b;
    if (v < 0.4) {
        const double t = v / 0.4;
        r = 60 + 40 * t, g = 140 - 30 * t, b = 50 + 20 * t;
    } else if (v < 0.75) {
        const double t = (v - 0.4) / 0.35;
        r = 100 + 60 * t, g = 110 - 40 * t, b = 70 - 20 * t;
    } else {
        const double t = (v - 0.75) / 0.25;
        r = 160 + 80 * t, g = 70 + 150 * t, b = 50 + 180 * t;
    }
    return qRgb(int(r) & 0xFF, int(g) & 0xFF, int(b) & 0xFF);
}

std::optional<TerrainMeshBuilder::Samples> TerrainMeshBuilder::sample(const std::vector<ReplayProjection::RawPoint>& points,
                                                                      const TerrainDataProvider* provider)
{
    if (!provider || !provider->isLoaded() || points.empty()) {
        return std::nullopt;
    }
    double minLat = 1e9, maxLat = -1e9, minLon = 1e9, maxLon = -1e9;
    for (const auto& p : points) {
        const double lat = p.size() > 0 ? p[0] : 0.0;
        const double lon = p.size() > 1 ? p[1] : 0.0;
        minLat = std::min(minLat, lat), maxLat = std::max(maxLat, lat);
        minLon = std::min(minLon, lon), maxLon = std::max(maxLon, lon);
    }
    const TerrainGridHeader& grid = provider->header();
    Samples s;
    s.south = std::max(grid.latMin, minLat - kMarginDeg);
    s.north = std::min(provider->latMax(), maxLat + kMarginDeg);
    s.west = std::max(grid.lonMin, minLon - kMarginDeg);
    s.east = std::min(provider->lonMax(), maxLon + kMarginDeg);
    // The negated form also refuses NaN extents.
    if (!(s.north - s.south > 0) || !(s.east - s.west > 0)) {
        return std::nullopt;
    }
    const double resolution = provider->resolutionDeg();
    const auto side = [resolution](double extent) {
        const double cells = resolution > 0 ? std::ceil(extent / resolution) : double(kMaxSide);
        return int(std::clamp(cells, 2.0, double(kMaxSide)));
    };
    s.rows = side(s.north - s.south);
    s.cols = side(s.east - s.west);
    s.elevationsFt.resize(std::size_t(s.rows) * s.cols);
    for (int j = 0; j < s.rows; ++j) {
        const double lat = s.north - j * (s.north - s.south) / (s.rows - 1);
        for (int k = 0; k < s.cols; ++k) {
            const double lon = s.west + k * (s.east - s.west) / (s.cols - 1);
            s.elevationsFt[std::size_t(j) * s.cols + k] = provider->getElevationAt(LatLng{lat, lon}).value_or(0);
        }
    }
    return s;
}

TerrainMeshData TerrainMeshBuilder::build(const Samples& s, const SatelliteTileService::Tiles* imagery, double refLatitude, double refLongitude)
{
    TerrainMeshData mesh;
    mesh.rows = s.rows;
    mesh.cols = s.cols;
    const std::size_t count = std::size_t(s.rows) * s.cols;
    mesh.vertices.resize(count);
    double smallest = 999999, largest = -999999;
    for (int j = 0; j < s.rows; ++j) {
        const double lat = s.north - j * (s.north - s.south) / (s.rows - 1);
        for (int k = 0; k < s.cols; ++k) {
            const double lon = s.west + k * (s.east - s.west) / (s.cols - 1);
            const int e = s.elevationsFt[std::size_t(j) * s.cols + k];
            smallest = std::min(smallest, double(e));
            largest = std::max(largest, double(e));
            mesh.vertices[std::size_t(j) * s.cols + k] = ReplayProjection::geoToLocal(lat, lon, e, refLatitude, refLongitude);
        }
    }
    if (largest <= smallest) {
        largest = smallest + 1;
    }
    const bool useImagery = imagery && !imagery->isEmpty();
    const QVector3D sun = meshSunDirection();
    mesh.colors.resize(count);
    for (int j = 0; j < s.rows; ++j) {
        const double lat = s.north - j * (s.north - s.south) / (s.rows - 1);
        for (int k = 0; k < s.cols; ++k) {
            const double lon = s.west + k * (s.east - s.west) / (s.cols - 1);
            const std::size_t i = std::size_t(j) * s.cols + k;
            std::optional<QRgb> base;
            if (useImagery) {
                base = SatelliteTileService::sampleColorIn(*imagery, lat, lon);
            }
            const QRgb colour = base.value_or(elevationColor(smallest, largest, s.elevationsFt[i]));
            const double shade = std::clamp(double(QVector3D::dotProduct(meshVertexNormal(mesh.vertices, s.rows, s.cols, j, k), sun)), 0.0, 1.0);
            const double factor = 0.5 + 0.7 * shade;
            const auto channel = [factor](int c) { return std::clamp(int(std::lround(c / 255.0 * factor * 255.0)), 0, 255); };
            mesh.colors[i] = qRgb(channel(qRed(colour)), channel(qGreen(colour)), channel(qBlue(colour)));
        }
    }
    mesh.indices.reserve(std::size_t(s.rows - 1) * (s.cols - 1) * 6);
    for (int j = 0; j < s.rows - 1; ++j) {
        for (int k = 0; k < s.cols - 1; ++k) {
            const quint32 o = quint32(j * s.cols + k);
            const quint32 c = quint32(s.cols);
            mesh.indices.insert(mesh.indices.end(), {o, o + 1, o + c, o + 1, o + c + 1, o + c});
        }
    }
    return mesh;
}

std::optional<TerrainMeshData> TerrainMeshBuilder::buildMeshData(const std::vector<ReplayProjection::RawPoint>& points,
                                                                 const TerrainDataProvider* provider, const SatelliteTileService* imagery,
                                                                 double refLatitude, double refLongitude)
{
    const std::optional<Samples> samples = sample(points, provider);
    if (!samples) {
        return std::nullopt;
    }
    const SatelliteTileService::Tiles* tiles = imagery && imagery->isReady() ? &imagery->tiles() : nullptr;
    return build(*samples, tiles, refLatitude, refLongitude);
}

} // namespace qm
