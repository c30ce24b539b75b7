/*
 * Times two parts of the map: painting one frame of a MapView into an image while the map moves in
 * different ways, and reading single tiles from an MBTiles file. For painting, a scene is built
 * with its tiles already in the image cache, the view is rendered once to warm it up, and then the
 * timed loop changes the camera or a layer and renders again. For reading, a chart database is
 * written to a temporary folder and tiles picked at random are read back. The random generators
 * have fixed seeds, so repeated runs work on the same data.
 */
#include "support/noise_tile.h"
#include "core/database/database.h"
#include "data/charts/mbtiles_provider.h"
#include "platform/map/map_view.h"
#include "platform/map/marker_layer.h"
#include "platform/map/polyline_layer.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_layer.h"
#include "platform/map/tile_loader.h"
#include "platform/map/tile_network.h"
#include "platform/map/tile_range.h"
#include "platform/map/turning_composite.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <random>

namespace {

using namespace qm;

// Members are destroyed in reverse order, so the view goes before the cache and the network it was
// built with. Keep the view last.
struct Scene {
    TileNetwork network;
    TileImageCache cache;
    std::unique_ptr<MapView> view;
};

// A 1920 x 1080 view with 60 tiles in the cache (the view's 54 and six parents), 500 markers
// and 20 polylines of 200 points each.
std::unique_ptr<Scene> buildScene(double zoom, double rotation)
{
    // On the heap, so that the network and the cache keep their addresses when the scene is handed
    // to the caller.
    auto scene = std::make_unique<Scene>();
    MapOptions options;
    options.initialCenter = {39.5, -98.5};
    options.initialZoom = zoom;
    options.initialRotation = rotation;
    scene->view = std::make_unique<MapView>(options, nullptr, scene->network, scene->cache, Clock::system());
    scene->view->resize(1920, 1080);
    scene->view->show();
    QApplication::processEvents();

    // The cache is filled below with just the visible range, so a margin around it would call for
    // tiles that are not there.
    TileLayerOptions tileOptions;
    tileOptions.preloadMargin = 0;
    tileOptions.keepMargin = 0;
    // Port 9 (discard): nothing must be fetched while painting from the cache.
    auto tiles = TileLayer::fromUrlTemplate(QStringLiteral("base"), QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png"), tileOptions);

    // One generator feeds the tiles, markers and lines in turn, so a different number of cached
    // tiles also shifts the marker positions and tracks that follow.
    std::mt19937 rng(7);
    const MapCamera camera = *scene->view->camera();
    // Cached tiles are keyed by a source number that the cache gives for the layer's identity. The
    // layer must therefore exist before its tiles can be inserted.
    const int source = scene->cache.sourceId(tiles->identity());
    const auto range = TileRange::visible(*tiles, camera);
    int cached = 0;
    for (int y = range.y0; y <= range.y1; ++y) {
        for (int x = range.x0; x <= range.x1; ++x) {
            scene->cache.insert({source, range.z, x, y}, bench::noiseTile(rng, 60, 200, 20));
            ++cached;
        }
    }
    // Tops the cache up to 60 with tiles one level lower, where halving a column or row gives the
    // parent's. With 54 visible tiles, d runs from 1 to 6 along a single row; with 60 or more,
    // nothing is added.
    for (int d = 1; cached < 60; ++d) {
        scene->cache.insert({source, range.z - 1, range.x0 / 2 + d, range.y0 / 2}, bench::noiseTile(rng, 60, 200, 20));
        ++cached;
    }

    const LatLngBounds bounds = camera.visibleBounds();
    std::uniform_real_distribution<double> lat(bounds.south, bounds.north);
    std::uniform_real_distribution<double> lon(bounds.west, bounds.east);
    std::vector<MapMarker> markers;
    for (int i = 0; i < 500; ++i) {
        MapMarker m;
        m.id = QString::number(i);
        m.position = {lat(rng), lon(rng)};
        m.size = {28, 28};
        // The index is captured by value because the painter runs after this loop has ended. The 3
        // px inset leaves a 22 px circle in the 28 px marker, and its 2 px outline reaches 1 px
        // further out, so it is not cut off at the edge.
        m.paint = [i](QPainter& p, const QSizeF& s) {
            p.setBrush(QColor::fromHsv((i * 37) % 360, 200, 230));
            p.setPen(QPen(Qt::white, 2));
            p.drawEllipse(QRectF(QPointF(3, 3), s - QSizeF(6, 6)));
        };
        markers.push_back(std::move(m));
    }
    std::vector<MapPolyline> lines;
    // Tracks like a flight's: a heading that wanders a few degrees per point.
    std::normal_distribution<double> turn(0.0, 6.0);
    std::uniform_real_distribution<double> heading(0.0, 360.0);
    // A step is 1/300 of the visible width, so a track of 200 points spans at most about two
    // thirds of the view.
    const double stepDeg = (bounds.east - bounds.west) / 300.0;
    for (int i = 0; i < 20; ++i) {
        MapPolyline line;
        LatLng p{lat(rng), lon(rng)};
        double h = heading(rng);
        for (int k = 0; k < 200; ++k) {
            h += turn(rng);
            const double rad = h * 3.14159265358979 / 180.0;
            // The heading counts from north, hence cosine for latitude and sine for longitude; it
            // may run past 360 without harm. Clamping keeps the points in view, so a track that
            // meets an edge runs along it.
            p = {std::clamp(p.latitude + stepDeg * std::cos(rad) * 0.75, bounds.south, bounds.north),
                std::clamp(p.longitude + stepDeg * std::sin(rad), bounds.west, bounds.east)};
            line.points.push_back(p);
        }
        line.color = QColor(0x22, 0xD3, 0xEE);
        line.width = 3;
        line.pattern = i % 4 == 0 ? StrokePattern::dotted : StrokePattern::solid;
        lines.push_back(std::move(line));
    }
    // paintFrame looks the polyline layer up by the id "lines", so the two must stay the same.
    scene->view->setLayers({tiles, std::make_shared<PolylineLayer>(QStringLiteral("lines"), std::move(lines)),
        std::make_shared<MarkerLayer>(QStringLiteral("markers"), std::move(markers))});
    return scene;
}

// What changes before a timed frame; still changes nothing, so it times a plain repaint.
enum class Motion { still, rebuilt, panning, turning, zooming };

// Builds a fresh scene for each call and times one change plus one render per iteration. The
// checks after the loop turn a run that measured the wrong thing into an error instead of a
// figure.
void paintFrame(benchmark::State& state, double zoom, double rotation, Motion motion)
{
    auto scene = buildScene(zoom, rotation);
    MapView& view = *scene->view;
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    view.render(&frame); // markers are painted into their images once
    // Holding this pointer keeps the first layer's lines available to the rebuilt case after new
    // layers have been added.
    const auto lines = std::dynamic_pointer_cast<PolylineLayer>(view.layer(QStringLiteral("lines")));
    const LatLng start = view.camera()->center();
    if (motion == Motion::turning) {
        // The first turning frame starts the north-up picture the others sample; it is painted on
        // a worker and taken up by the next frame. Its making is reported on its own (it is off
        // the frame) rather than spread over the frames timed below.
        view.rotate(rotation + 0.5);
        QElapsedTimer first;
        first.start();
        view.render(&frame);
        view.turningComposite().waitForPicture();
        QCoreApplication::processEvents();
        state.counters["turn_start_ms"] = static_cast<double>(first.nsecsElapsed()) / 1e6;
    }
    int step = 0;
    for (auto _ : state) {
        if (motion == Motion::rebuilt) {
            // A screen rebuild hands the view new shape layers: nothing cached survives.
            state.PauseTiming();
            view.addLayer(std::make_shared<PolylineLayer>(QStringLiteral("lines"), lines->polylines()));
            state.ResumeTiming();
        } else if (motion == Motion::panning) {
            // A drag: 4 px per frame, to and fro across 400 px.
            const double offset = 4.0 * std::abs((step++ % 200) - 100);
            // The offset is taken from the starting centre, not the last one, so no drift builds
            // up: 400 px at step 0, 0 at step 100, 396 at step 199, then 400 again.
            const MapCamera moved = view.camera()->withCenter(start).panned(QPointF(offset, offset / 2));
            view.move(moved.center(), moved.zoom());
        } else if (motion == Motion::turning) {
            // Track up: the map turns a little every frame while the aircraft moves on.
            const double t = step++ % 200;
            // Starts 200 px and 50 degrees away, reaches the resting position at step 100 and goes
            // back, by 2 px and half a degree a frame. From a rotation of 25, the first timed
            // frame is at 75 degrees.
            const MapCamera moved = view.camera()->withCenter(start).panned(QPointF(0, 2.0 * std::abs(t - 100)));
            view.move(moved.center(), moved.zoom());
            view.rotate(rotation + 0.5 * std::abs(t - 100));
        } else if (motion == Motion::zooming) {
            // A pinch: fractional zoom steps to and fro within the level the cache holds.
            const double t = step++ % 60;
            // Begins 0.45 of a level above the base zoom, is down to it at step 30 and climbs
            // again; from 7.0 that stays between 7.0 and 7.45.
            view.move(start, zoom + 0.015 * std::abs(t - 30));
        }
        view.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
        if (motion == Motion::turning) {
            // Between frames, as the event loop would: a picture made meanwhile is taken up.
            state.PauseTiming();
            view.turningComposite().waitForPicture();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
    }
    // A picture once a half-way mark is passed, never one a frame.
    if (motion == Motion::turning && (view.turningComposite().renders() < 1 || view.turningComposite().renders() > 4)) {
        state.SkipWithError("the turning frames were not sampled from pictures made off the frame");
    }
    // Just the still view is held to this, since a pan of up to 400 px can reach past the cached
    // range.
    if (view.tileLoader().pendingCount() != 0 && motion == Motion::still) {
        state.SkipWithError("tiles were requested while painting from the cache");
    }
}

void BM_PaintFrame_Rebuilt(benchmark::State& state) { paintFrame(state, 7.0, 0.0, Motion::rebuilt); }
void BM_PaintFrame_Panning(benchmark::State& state) { paintFrame(state, 7.0, 0.0, Motion::panning); }
// A fractional zoom with a rotation means tiles are drawn scaled and turned. The turning benchmark
// starts from the same camera, so the two can be compared.
void BM_PaintFrame_FractionalZoomRotated(benchmark::State& state) { paintFrame(state, 7.4, 25.0, Motion::still); }
void BM_PaintFrame_TrackUpTurning(benchmark::State& state) { paintFrame(state, 7.4, 25.0, Motion::turning); }
void BM_PaintFrame_PinchZooming(benchmark::State& state) { paintFrame(state, 7.0, 0.0, Motion::zooming); }
BENCHMARK(BM_PaintFrame_Rebuilt)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PaintFrame_Panning)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PaintFrame_FractionalZoomRotated)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PaintFrame_TrackUpTurning)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PaintFrame_PinchZooming)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// An MBTiles file of 4,096 tiles (levels 5 to 11 over one area) of 12 to 40 KB each: the size
// of sectional chart tiles.
QString buildChart(const QTemporaryDir& dir, std::vector<TileCoordinates>& tiles)
{
    const QString path = dir.filePath(QStringLiteral("vfr_sectionals.mbtiles"));
    auto db = Database::open(path);
    // The unique index covers level, column and row, the three values that name a tile, and
    // rejects a second tile at the same place. The minzoom and maxzoom rows must match the levels
    // filled below.
    db->executeScript(QStringLiteral("CREATE TABLE metadata (name TEXT, value TEXT);"
                                     "CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB);"
                                     "CREATE UNIQUE INDEX tile_index ON tiles (zoom_level, tile_column, tile_row);"
                                     "INSERT INTO metadata VALUES ('minzoom', '5'), ('maxzoom', '11'), ('format', 'png');"));
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> size(12'000, 40'000);
    // Random bytes, not a picture: tiles are prefixes of this one block, so the chart serves for
    // reading but not for decoding.
    QByteArray blob(40'000, Qt::Uninitialized);
    for (char& c : blob) c = static_cast<char>(rng());
    // One transaction for the 4,096 inserts; otherwise SQLite would commit after every row, which
    // is far slower.
    db->transaction([&] {
        for (int z = 5; z <= 11 && tiles.size() < 4096; ++z) {
            // The side doubles per level up to 40: 2, 4, 8, 16, 32, 40. Levels 5 to 10 thus give
            // 2,964 tiles, and level 11 supplies the remaining 1,132, stopping partway through its
            // 29th row.
            const int side = std::min(1 << (z - 4), 40);
            // The same fractions of the world at each level keep the area's corner in place:
            // column 8, row 12 at level 5 become 16 and 24 at level 6.
            const int x0 = (1 << z) / 4, y0 = (1 << z) * 3 / 8;
            for (int y = y0; y < y0 + side && tiles.size() < 4096; ++y) {
                for (int x = x0; x < x0 + side && tiles.size() < 4096; ++x) {
                    // MBTiles counts rows from the south, so row 12 of level 5 is stored as 31 -
                    // 12 = 19. The list of tiles keeps the row counted from the north, which is
                    // what the reader is asked for.
                    const int tmsY = (1 << z) - 1 - y;
                    db->execute(QStringLiteral("INSERT INTO tiles VALUES (?, ?, ?, ?)"), {z, x, tmsY, blob.left(size(rng))});
                    tiles.push_back({z, x, y});
                }
            }
        }
    });
    return path;
}

void BM_MBTilesRead(benchmark::State& state)
{
    // Declared before the reader, so the folder is removed after the reader has been released.
    QTemporaryDir dir;
    std::vector<TileCoordinates> tiles;
    const QString path = buildChart(dir, tiles);
    auto reader = std::make_shared<MBTilesTileProvider>(path);
    QCoro::waitFor(reader->initialize());
    std::mt19937 rng(3);
    // Both ends are included, hence the minus one; the list must not be empty. Random picks keep
    // the reads from following the order of insertion.
    std::uniform_int_distribution<std::size_t> pick(0, tiles.size() - 1);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const TileCoordinates& t = tiles[pick(rng)];
        const auto data = reader->getTileData(t.z, t.x, t.y);
        // A tile that is not found adds no bytes but still counts as an item, so misses would show
        // as a lower byte rate.
        bytes += data ? static_cast<std::size_t>(data->size()) : 0;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MBTilesRead)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
