// The cloud-base and visibility fields, the animated wind (still, as with reduced motion) over its
// speed fill, and the wind section of the layers panel, drawn over a plain dark chart.
#include "gallery/gallery_registry.h"

#include "core/utils/clock.h"
#include "domain/weather/cloud_vis_grid.h"
#include "domain/weather/wind_grid.h"
#include "platform/map/map_camera.h"
#include "presentation/weather_grids/cloud_vis_grid_layer.h"
#include "presentation/weather_grids/wind_overlay_panel_section.h"
#include "presentation/weather_grids/wind_particle_layer.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace qm::gallery {
namespace {

// A dark page with a graticule, the map layer painted over it through a camera on the US.
class GridsGalleryMap : public QWidget {
public:
    explicit GridsGalleryMap(std::shared_ptr<MapLayer> layer) : m_layer(std::move(layer)) {}
    // Built afresh from the current size on each call, so the paint event and the afterShow step
    // of the cloud fields agree on the view only once the widget has its final size.
    MapCamera camera() const { return MapCamera(LatLng{38.5, -97.0}, 4.6, 0, QSizeF(size())); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0xFF0B1220));
        const MapCamera cam = camera();
        // Stays on for both the graticule and the layer, so both are drawn in the local
        // coordinates that latLngToLocal returns, not in widget pixels.
        painter.setTransform(cam.localToScreenTransform());
        painter.setPen(QPen(QColor(0xFF1E293B), 1));
        for (int lat = 20; lat <= 55; lat += 5) {
            painter.drawLine(cam.latLngToLocal(LatLng{double(lat), -135}), cam.latLngToLocal(LatLng{double(lat), -60}));
        }
        for (int lon = -135; lon <= -60; lon += 5) {
            painter.drawLine(cam.latLngToLocal(LatLng{20, double(lon)}), cam.latLngToLocal(LatLng{55, double(lon)}));
        }
        // The widget's area in local coordinates, whose origin is the widget's centre: at 800 by
        // 600 it runs from (-400, -300) to (400, 300).
        const QRectF local(-width() / 2.0, -height() / 2.0, width(), height());
        painter.save();
        m_layer->paint(painter, MapPaintContext{cam, local});
        painter.restore();
    }

private:
    std::shared_ptr<MapLayer> m_layer;
};

// Weather systems as smooth blobs over 24..50 N, 125..66 W at 0.1 degrees.
std::shared_ptr<CloudVisGrid> galleryCloudVisGrid(bool holes)
{
    auto grid = std::make_shared<CloudVisGrid>();
    grid->lo1 = -125;
    grid->la1 = 50;
    grid->dx = 0.1;
    grid->dy = 0.1;
    // Both edges count as grid points: (125 - 66) / 0.1 + 1 = 591 columns and (50 - 24) / 0.1 + 1
    // = 261 rows. A change of area or step has to change these too.
    grid->nx = 591;
    grid->ny = 261;
    grid->cycle = QStringLiteral("2025060412");
    const struct {
        double lat, lon, radius, depth;
    } systems[] = {{44, -122, 4, 1.0}, {35, -90, 6, 0.9}, {41, -75, 3.5, 1.0}, {30, -100, 3, 0.6}, {47, -95, 5, 0.7}};
    // Values are stored row by row from the north-west corner, west to east, so point (i, j) sits
    // at index j * nx + i in both arrays.
    for (int j = 0; j < grid->ny; ++j) {
        for (int i = 0; i < grid->nx; ++i) {
            const double lat = grid->la1 - j * grid->dy;
            const double lon = grid->lo1 + i * grid->dx;
            double low = 0;
            for (const auto& s : systems) {
                // Distance from the centre in units of the radius. The cosine shrinks degrees of
                // longitude to the length of degrees of latitude, which keeps the blobs round on
                // the ground.
                const double d = std::hypot(lat - s.lat, (lon - s.lon) * std::cos(lat * M_PI / 180)) / s.radius;
                // Taking the maximum instead of the sum keeps low between 0 and 1 where systems
                // overlap, so the ceiling cannot drop below 100 m nor the visibility below 500 m.
                low = std::max(low, s.depth * std::exp(-d * d));
            }
            const float ceiling = static_cast<float>(4000 - 3900 * low);      // metres: 100 m in the cores
            // At the core of the 0.6 system this gives 20000 - 11700 = 8300 m, with a ceiling of
            // 1660 m.
            const float visibility = static_cast<float>(20000 - 19500 * low); // metres
            // Slanted bands without data, between 32 and 45 N. At 40 N, 102 W the sum is 18, which
            // leaves 0 and makes a hole; at 100 W it is 20, which leaves 2 and does not. Without
            // abs, fmod would return negative remainders and every point with a negative sum would
            // pass the test.
            const bool hole = holes && std::fmod(std::abs(lat * 3 + lon), 9.0) < 1.0 && lat < 45 && lat > 32;
            // Away from the systems the ceiling is NaN, while the visibility keeps its value
            // there. Each array gets one entry per point, even for a gap, or the later points
            // would shift.
            grid->ceilingMetres.push_back(low < 0.05 ? std::nanf("") : ceiling);
            grid->visibilityMetres.push_back(hole ? std::nanf("") : visibility);
        }
    }
    return grid;
}

std::shared_ptr<WindGrid> galleryWindGrid()
{
    auto grid = std::make_shared<WindGrid>();
    // 75 columns from -134 to -60 and 36 rows from 55 to 20, ends included. The loop repeats 55
    // and -134 as literals, so they must change together with lo1 and la1.
    grid->nx = 75;
    grid->ny = 36;
    grid->lo1 = -134;
    grid->la1 = 55;
    grid->lo2 = -60;
    grid->la2 = 20;
    grid->dx = 1;
    grid->dy = 1;
    for (int j = 0; j < grid->ny; ++j) {
        for (int i = 0; i < grid->nx; ++i) {
            const double lat = 55 - j;
            const double lon = -134 + i;
            // A jet across the north and a low spinning over the plains.
            const double jet = 45 * std::exp(-std::pow((lat - 45) / 5, 2));
            const double dx = (lon + 97) * std::cos(lat * M_PI / 180);
            const double dy = lat - 36;
            // The centre of the low, 36 N 97 W, is itself a grid point. The added 0.5 keeps r
            // above zero there, where the divisions below would otherwise give NaN.
            const double r = std::hypot(dx, dy) + 0.5;
            const double swirl = 18 * std::exp(-r / 6);
            // Using (-dy, dx) as the direction turns the flow anticlockwise: westward north of the
            // centre, northward east of it. The jet is 45 at 45 N and about 17 five degrees either
            // side; the 4 is a steady westerly added everywhere.
            grid->u.push_back(jet + 4 - swirl * dy / r);
            grid->v.push_back(swirl * dx / r + 3 * std::sin(lon / 6));
        }
    }
    grid->level = QStringLiteral("850mb");
    return grid;
}

void galleryCloudVisField(GalleryCanvas& canvas, CloudVisField field, bool holes)
{
    // Kept by the canvas because the layer is built on this clock and goes on being used after
    // this function returns.
    auto* clock = canvas.keep(std::make_unique<SystemClock>());
    auto layer = std::make_shared<CloudVisGridLayer>(QStringLiteral("cloud_vis_grid"), galleryCloudVisGrid(holes), field, 0.75, *clock);
    auto* map = new GridsGalleryMap(layer);
    canvas.setContent(map);
    // Done after showing because camera() depends on the widget's size.
    canvas.afterShow([map, layer] { layer->cameraChanged(map->camera()); });
    // Each check also asks for a repaint, so a raster that has just been committed gets painted.
    canvas.waitFor([layer, map] {
        map->update();
        return layer->committedRasters() > 0;
    });
}

} // namespace

QM_GALLERY_ENTRIES(weather_grids)
{
    registry.add(QStringLiteral("map_grids"), QStringLiteral("ceiling_field"), {kDesktop},
        [](GalleryCanvas& canvas) { galleryCloudVisField(canvas, CloudVisField::ceiling, false); });
    registry.add(QStringLiteral("map_grids"), QStringLiteral("visibility_field_gaps"), {kDesktop},
        [](GalleryCanvas& canvas) { galleryCloudVisField(canvas, CloudVisField::visibility, true); });
    registry.add(QStringLiteral("map_grids"), QStringLiteral("wind_particles"), {kDesktop, kCompact}, [](GalleryCanvas& canvas) {
        auto layer = std::make_shared<WindParticleLayer>(galleryWindGrid(), 0.85, true);
        auto* map = new GridsGalleryMap(layer);
        canvas.setContent(map);
        // No cameraChanged call is made for this layer, so the repaints asked for here are what
        // hands it the camera while the fill image is awaited.
        canvas.waitFor([layer, map] {
            map->update();
            return !layer->fillImage().isNull();
        });
    });
    registry.add(QStringLiteral("wind_panel_section"), QStringLiteral("on_and_off"), {QSize(330, 420)}, [](GalleryCanvas& canvas) {
        // A fixed time, twenty minutes after the valid time set below, so anything worded relative
        // to now reads the same on each run.
        auto* clock = canvas.keep(std::make_unique<ManualClock>(QDateTime(QDate(2025, 6, 4), QTime(15, 20), Qt::UTC).toMSecsSinceEpoch()));
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("grids_gallery_page"));
        // The id selector limits the background to the page itself; a bare rule would be inherited
        // by the sections inside it.
        page->setStyleSheet(QStringLiteral("#grids_gallery_page { background: #0F172A; }"));
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(14, 14, 14, 14);
        column->setSpacing(14);
        WindOverlayPanelInputs on;
        on.enabled = true;
        on.level = WindLevel::mb850;
        on.validTime = QDateTime(QDate(2025, 6, 4), QTime(15, 0), Qt::UTC);
        column->addWidget(new WindOverlayPanelSection(on, *clock));
        column->addWidget(new WindOverlayPanelSection(WindOverlayPanelInputs{}, *clock));
        // Takes up the spare height, so the two sections stay together at the top.
        column->addStretch(1);
        canvas.setContent(page);
    });
}

} // namespace qm::gallery
