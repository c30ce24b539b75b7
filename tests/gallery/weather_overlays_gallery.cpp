// The moving map with weather overlays laid over a chart: the forecast rain overlay, the forecast
// controls with the timeline and both convective legends, the overlay legends in the layers
// panel, the timeline while dragging, and the outlook summary rows.
#include "gallery/gallery_registry.h"

#include "core/preferences/preferences_store.h"
#include "data/auth/authenticated_http_client.h"
#include "platform/map/map_view.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_network.h"
#include "presentation/map/map_layer_controller.h"
#include "presentation/map/map_screen.h"
#include "presentation/outlook/forecast_controls_overlay.h"
#include "presentation/outlook/outlook_bloc.h"
#include "presentation/outlook/outlook_summary_row.h"
#include "presentation/outlook/timeline_scrubber.h"
#include "presentation/weather_overlays/map_weather_overlays.h"
#include "support/fake_http_server.h"
#include "support/mbtiles_fixture.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QRadialGradient>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <cmath>
#include <random>

namespace qm::gallery {
namespace {

// The shared centre of the chart tiles, rain cells, outlook rings and opening map position. Moving
// it here moves them all together.
constexpr double kOvGalleryLat = 35.2;
constexpr double kOvGalleryLng = -97.4;

QByteArray ovGalleryPng(const QImage& image)
{
    // The buffer writes straight into bytes, and has to be open for writing before the image is
    // saved to it.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A plain chart-like base: paper, tints and a grid.
QByteArray ovGalleryChartTile(int z, int x, int y)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor(0xEF, 0xEA, 0xD4));
    QPainter p(&image);
    // Seeded from the tile's own position, so a tile gets the same tints each time it is drawn
    // while its neighbours differ.
    std::mt19937 rng(static_cast<unsigned>(x * 7919 + y * 104729 + z));
    std::uniform_int_distribution<int> pos(0, 255);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 5; ++i) {
        p.setBrush(i % 2 ? QColor(0xC8, 0xDB, 0xB0, 150) : QColor(0xE2, 0xC9, 0x9A, 140));
        p.drawEllipse(QPoint(pos(rng), pos(rng)), 70, 50);
    }
    p.setPen(QPen(QColor(0x7D, 0x6A, 0x9B, 120), 1));
    // Lines at 0, 64, 128 and 192. The one at 256 is left to the next tile, which draws it as its
    // own 0, so the seams are not doubled.
    for (int g = 0; g < 256; g += 64) {
        p.drawLine(g, 0, g, 256);
        p.drawLine(0, g, 256, g);
    }
    return ovGalleryPng(image);
}

// A radar-like rain tile for a WMS box: storm cells coloured as the rain legend reads.
QByteArray ovGalleryRainTile(const QString& bbox)
{
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    // Starts clear so that the chart shows through between the cells.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The box is read as minX, minY, maxX, maxY in metres. Its width and height divide below, so
    // neither may be zero.
    const QStringList parts = bbox.split(QLatin1Char(','));
    const double minX = parts.value(0).toDouble();
    const double minY = parts.value(1).toDouble();
    const double maxX = parts.value(2).toDouble();
    const double maxY = parts.value(3).toDouble();
    // Cells fixed in the world (EPSG:3857 metres), so they line up across tiles.
    const double originX = kOvGalleryLng * 20037508.34 / 180.0;
    // Web Mercator northing, where 20037508.34 m is half the width of the world. The gallery
    // centre comes out at about x = -10.84 million and y = 4.19 million metres.
    const double originY = std::log(std::tan((90.0 + kOvGalleryLat) * M_PI / 360.0)) * 20037508.34 / M_PI;
    const struct {
        double dx, dy, r;
    } cells[] = {{-60000, 40000, 70000}, {30000, -20000, 55000}, {90000, 70000, 40000}, {-20000, -90000, 35000}, {140000, -60000, 60000}};
    const QRgb ramp[] = {0xFF00E676, 0xFF00B0FF, 0xFFFFEB3B, 0xFFFF9100, 0xFFFF1744, 0xFFD500F9};
    for (const auto& cell : cells) {
        const double wx = originX + cell.dx;
        const double wy = originY + cell.dy;
        // Northing grows upwards but pixel rows grow downwards, hence maxY - wy. A cell centred
        // outside this box gets a centre outside 0 to 256 and is clipped, and the neighbouring
        // tile draws the rest of it.
        const QPointF centre((wx - minX) / (maxX - minX) * 256.0, (maxY - wy) / (maxY - minY) * 256.0);
        // In a box 256000 m wide one pixel is 1000 m, so the 70000 m cell gets a radius of 70
        // pixels.
        const double radius = cell.r / (maxX - minX) * 256.0;
        QRadialGradient g(centre, radius);
        for (int i = 0; i < 6; ++i) {
            // The ramp is read backwards: its last colour sits in the core at stop 0 and its first
            // near the rim at stop 5/6.
            QColor c = QColor::fromRgba(ramp[5 - i]);
            g.setColorAt(i / 6.0, c);
        }
        QColor edge = QColor::fromRgba(ramp[0]);
        // The outermost colour with no opacity, so the rim fades out without changing hue.
        edge.setAlpha(0);
        g.setColorAt(1.0, edge);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(centre, radius, radius * 0.8);
    }
    return ovGalleryPng(image);
}

QByteArray ovGalleryOutlooks()
{
    // Builds a GeoJSON polygon around a centre. The angles 0 to 360 in steps of 20 give 19 points,
    // the last repeating the first, because a GeoJSON ring has to be closed.
    const auto ring = [](double lat, double lng, double r) {
        QString coords;
        for (int b = 0; b <= 360; b += 20) {
            const double a = b * M_PI / 180.0;
            // GeoJSON puts longitude before latitude. The factor 1.4 widens the ring in degrees of
            // longitude, which are shorter than degrees of latitude here. Each point but the first
            // brings its own leading comma.
            coords += QStringLiteral("%1[%2, %3]").arg(b ? QStringLiteral(",") : QString()).arg(lng + r * 1.4 * std::cos(a)).arg(lat + r * std::sin(a));
        }
        return QStringLiteral(R"({"type": "Polygon", "coordinates": [[%1]]})").arg(coords);
    };
    // The rings shrink from 2.2 to 0.45 degrees while their centres shift only slightly, so each
    // higher risk lies wholly inside the one before it. All four go in through a single arg call,
    // which does not scan the inserted text for further place markers.
    const QString day1 = QStringLiteral(R"({"day": 1, "issueTime": "2025-06-04T06:00:00Z", "validFrom": "2025-06-04T12:00:00Z",
        "validTo": "2025-06-05T12:00:00Z", "riskAreas": [{"risk": "TSTM", "geometry": %1}, {"risk": "MRGL", "geometry": %2},
        {"risk": "SLGT", "geometry": %3}, {"risk": "ENH", "geometry": %4}]})")
                             .arg(ring(kOvGalleryLat, kOvGalleryLng, 2.2), ring(kOvGalleryLat + 0.2, kOvGalleryLng, 1.5),
                                 ring(kOvGalleryLat + 0.3, kOvGalleryLng + 0.2, 0.9), ring(kOvGalleryLat + 0.35, kOvGalleryLng + 0.3, 0.45));
    return (QStringLiteral(R"({"success": true, "data": {"day1": )") + day1 + QStringLiteral("}}")).toUtf8();
}

// A map screen over a chart, with a fake weather API host.
struct OverlayGalleryWorld {
    // Members are built in the order written: dir has to come before prefs, whose file path it
    // supplies, and clock before tokens, which takes it.
    test::TempDir dir;
    ManualClock clock{QDateTime(QDate(2025, 6, 4), QTime(14, 2), Qt::UTC).toMSecsSinceEpoch()};
    PreferencesStore prefs{dir.filePath(QStringLiteral("preferences.json"))};
    TileNetwork network;
    TileImageCache cache;
    Endpoints endpoints;
    test::FakeHttpServer server;
    AuthenticatedHttpClient tokens{clock};
    // Stays invalid until the set-up after showing is finished; ovGalleryMap waits on it.
    QElapsedTimer shown;

    OverlayGalleryWorld()
    {
        // Started before baseUrl() is read for the weather host below.
        server.start();
        // One handler serves all rain tiles by drawing whatever box the request names, so the
        // picture follows the map's own tile requests.
        server.onRequest("GET", QStringLiteral("/api/v1/wms-tiles/rain"), [](const test::FakeHttpServer::Request& r) {
            test::FakeHttpServer::Response response;
            response.body = ovGalleryRainTile(QUrlQuery(r.url).queryItemValue(QStringLiteral("BBOX")));
            response.headers = {{"Content-Type", "image/png"}};
            return response;
        });
        server.on("GET", QStringLiteral("/api/v1/outlook/convective/all"), test::FakeHttpServer::Response::json(ovGalleryOutlooks()));
        // A loopback address with nothing set up behind it, so street tiles never come from a real
        // server and the chart stays the base of the picture.
        endpoints.streetMapTiles = QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png");
        endpoints.weatherApiHost = server.baseUrl();
        std::vector<std::tuple<int, int, int, QByteArray>> tiles;
        // Tiles are made for zooms 5 and 7 only; the map opens at 7.
        for (int z : {5, 7}) {
            const int n = 1 << z;
            const int cx = static_cast<int>(std::floor((kOvGalleryLng + 180.0) / 360.0 * n));
            const double r = kOvGalleryLat * M_PI / 180.0;
            // The standard web map tile row, counted from the north. At zoom 7 the centre falls in
            // column 29, row 50, and at zoom 5 in column 7, row 12, so the block of 9 by 7 tiles
            // around it stays within the valid range at both.
            const int cy = static_cast<int>(std::floor((1.0 - std::log(std::tan(r) + 1.0 / std::cos(r)) / M_PI) / 2.0 * n));
            for (int x = cx - 4; x <= cx + 4; ++x) {
                for (int y = cy - 3; y <= cy + 3; ++y) {
                    // MBTiles counts rows from the south, so row 50 of 128 is stored as 77. The
                    // image is still drawn from the northern count.
                    tiles.emplace_back(z, x, n - 1 - y, ovGalleryChartTile(z, x, y));
                }
            }
        }
        // The folder has to exist first, since SQLite creates a database file but not its parent
        // directories.
        QDir().mkpath(dir.filePath(QStringLiteral("charts")));
        test::writeMbtiles(dir.filePath(QStringLiteral("charts/vfr_sectionals.mbtiles")), tiles,
            {{QStringLiteral("minzoom"), QStringLiteral("5")}, {QStringLiteral("maxzoom"), QStringLiteral("7")}});
        // Set before ovGalleryMap builds the screen on these preferences.
        prefs.setString(QStringLiteral("selected_chart_type"), QStringLiteral("vfr_sectionals"));
        prefs.setDouble(QStringLiteral("map_latitude"), kOvGalleryLat);
        prefs.setDouble(QStringLiteral("map_longitude"), kOvGalleryLng);
        prefs.setDouble(QStringLiteral("map_zoom"), 7.0);
    }
};

MapScreen* ovGalleryMap(GalleryCanvas& canvas, OverlayGalleryWorld& world)
{
    auto* host = new QWidget;
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    // The screen is built on members of world, so world has to outlive it. The caller sees to that
    // by giving world to the canvas to keep.
    auto* screen = new MapScreen(MapScreenServices{world.network, world.cache, world.clock, world.prefs, world.endpoints,
                                     world.dir.path(), nullptr, &world.tokens},
        MapRouteArgs{}, host);
    layout->addWidget(screen);
    canvas.setContent(host);
    // Holds until three seconds after the caller starts the timer, which leaves time for tiles and
    // overlays to arrive. The validity check comes first because elapsed() means nothing on a
    // timer that was never started; a caller that forgets to start it never meets this condition.
    canvas.waitFor([&world] { return world.shown.isValid() && world.shown.elapsed() > 3000; });
    return screen;
}

void ovGalleryForecastMap(GalleryCanvas& canvas, bool panelOpen)
{
    auto* world = canvas.keep(std::make_unique<OverlayGalleryWorld>());
    // Switched on in the preferences before the screen exists, so it is created with these
    // overlays on.
    for (const char* key : {"show_overlay_rain", "show_convective", "show_forecast_radar"}) {
        world->prefs.setBool(QString::fromLatin1(key), true);
    }
    if (panelOpen) {
        // Further overlays for the picture of the panel, where the legends are the subject.
        for (const char* key : {"show_overlay_satellite_ir", "show_overlay_visibility", "show_overlay_echo_tops"}) {
            world->prefs.setBool(QString::fromLatin1(key), true);
        }
    }
    MapScreen* screen = ovGalleryMap(canvas, *world);
    canvas.afterShow([world, screen, panelOpen] {
        QCoreApplication::processEvents();
        // The outlooks come over HTTP from the fake server, so the offset is chosen only after
        // they are loaded. With the clock at 14:02, 90 minutes stands for 15:32.
        test::waitUntil([screen] { return screen->weatherOverlays()->outlooks().state().status == OutlookStatus::loaded; }, 5000);
        screen->weatherOverlays()->outlooks().add(SelectForecastOffset{90});
        if (panelOpen) {
            // Clicks the real button, so the panel opens the way it does for a user.
            QTest::mouseClick(screen->findChild<QToolButton*>(QStringLiteral("key_map_layers_button")), Qt::LeftButton);
        }
        // Started last, so that the three seconds count from the finished set-up, with the offset
        // chosen and the panel clicked.
        world->shown.start();
    });
}

OutlookState ovGalleryOutlookState(int offset)
{
    // Filled in by hand because the timeline entry runs the controls without a bloc or a server.
    OutlookState state;
    state.convectiveEnabled = true;
    state.forecastRadarEnabled = true;
    state.selectedForecastOffsetMinutes = offset;
    return state;
}

ConvectiveOutlook ovGallerySummary(std::vector<ConvectiveRisk> risks, int hours)
{
    ConvectiveOutlook outlook;
    outlook.day = 1;
    outlook.validFrom = QDateTime(QDate(2025, 6, 4), QTime(12, 0), Qt::UTC);
    // 24 hours ends the outlook at 12:00 the next day; 0 makes the end equal to the start, as used
    // for the row without risks.
    outlook.validTo = outlook.validFrom.addSecs(hours * 3600);
    for (ConvectiveRisk risk : risks) {
        outlook.riskAreas.push_back(ConvectiveRiskArea{risk, std::nullopt, {}});
    }
    return outlook;
}

} // namespace

QM_GALLERY_ENTRIES(weather_overlays)
{
    registry.add(QStringLiteral("map_weather"), QStringLiteral("rain_forecast_convective"), {kDesktop, kCompact},
        [](GalleryCanvas& canvas) { ovGalleryForecastMap(canvas, false); });
    registry.add(QStringLiteral("map_weather"), QStringLiteral("layers_panel_legends"), {kDesktop},
        [](GalleryCanvas& canvas) { ovGalleryForecastMap(canvas, true); });
    registry.add(QStringLiteral("forecast_controls"), QStringLiteral("timeline_dragging"), {QSize(900, 260), QSize(400, 260)},
        [](GalleryCanvas& canvas) {
            // Late in the UTC day, so the timeline soon crosses midnight: 90 minutes is still
            // 23:30, but 120 is 00:00 on 5 June.
            auto* clock = canvas.keep(std::make_unique<ManualClock>(QDateTime(QDate(2025, 6, 4), QTime(22, 0), Qt::UTC).toMSecsSinceEpoch()));
            auto* page = new QWidget;
            page->setObjectName(QStringLiteral("ov_gallery_page"));
            page->setStyleSheet(QStringLiteral("#ov_gallery_page { background: #1E293B; }"));
            auto* controls = new ForecastControlsOverlay(*clock, page);
            const QSize size = canvas.size();
            // The steps widen from half an hour to a whole day and end at 4320 minutes, three days
            // ahead. The width comes from the canvas, since the page has not been shown yet.
            controls->setInputs(ovGalleryOutlookState(90), {0, 30, 60, 90, 120, 180, 240, 300, 360, 480, 600, 720, 1080, 1440, 2880, 4320},
                false, false, size.width());
            canvas.setContent(page);
            canvas.afterShow([controls, page] {
                // The page has no layout, so the controls are placed by hand once its size is
                // known: 12 pixels from the left, right and bottom edges, which makes them 876
                // wide on a 900 wide page.
                controls->setGeometry(12, page->height() - controls->sizeHint().height() - 12, page->width() - 24, controls->sizeHint().height());
                // Lets the new geometry reach the timeline before its track width is used for the
                // positions below.
                QCoreApplication::processEvents();
                TimelineScrubber* timeline = controls->timeline();
                // Pressed at 42 percent of the track and moved to 45, for example from 336 to 360
                // on a track of 800, with no release, so the picture catches the drag in progress.
                timeline->pressAt(timeline->track()->width() * 0.42);
                timeline->dragTo(timeline->track()->width() * 0.45);
            });
        });
    registry.add(QStringLiteral("outlook_summary_row"), QStringLiteral("risks"), {QSize(420, 150)}, [](GalleryCanvas& canvas) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("ov_gallery_page"));
        page->setStyleSheet(QStringLiteral("#ov_gallery_page { background: #0F172A; }"));
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(16, 16, 16, 16);
        column->addWidget(new OutlookSummaryRow(ovGallerySummary({ConvectiveRisk::marginal, ConvectiveRisk::enhanced}, 24)));
        column->addWidget(new OutlookSummaryRow(ovGallerySummary({ConvectiveRisk::high}, 24)));
        // An outlook without any risk areas, to show the row when there is nothing to list.
        column->addWidget(new OutlookSummaryRow(ovGallerySummary({}, 0)));
        column->addStretch(1);
        canvas.setContent(page);
    });
}

} // namespace qm::gallery
