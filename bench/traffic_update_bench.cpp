// One traffic update on the map: 500 targets, their plates placed, the traffic layer built and
// drawn into a 1920 x 1080 frame, as the map does ten times a second. From one update to the
// next every target moves a little and turns by a degree or so, so the plates change places
// and the arrowheads their headings; each iteration is one such update.
#include "platform/map/marker_layer.h"
#include "presentation/map/traffic_marker.h"

#include <QPainter>

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace qm;

std::vector<Traffic> trafficAt(int generation, const LatLngBounds& bounds)
{
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> lat(bounds.south, bounds.north);
    std::uniform_real_distribution<double> lon(bounds.west, bounds.east);
    std::uniform_real_distribution<double> track(0, 360);
    std::uniform_real_distribution<double> turn(-1.5, 1.5);
    std::vector<Traffic> targets;
    for (int i = 0; i < 500; ++i) {
        Traffic t;
        t.icaoAddress = QStringLiteral("%1").arg(0xA00000 + i, 6, 16).toUpper();
        if (i % 3) {
            t.callsign = QStringLiteral("N%1").arg(100 + i);
        }
        t.position = {lat(rng) + generation * 2e-4, lon(rng)};
        t.altitude = 3000 + (i % 40) * 250 + generation * 20;
        t.track = std::fmod(track(rng) + generation * turn(rng) + 360.0, 360.0);
        t.alertStatus = i % 25 == 0 ? TrafficAlertStatus::trafficAdvisory : TrafficAlertStatus::noAlert;
        targets.push_back(std::move(t));
    }
    return targets;
}

void BM_TrafficUpdate500(benchmark::State& state)
{
    const MapCamera camera({39.0, -77.0}, 9.0, 0.0, QSizeF(1920, 1080));
    const QRectF viewport(camera.screenToLocal(QPointF(0, 0)), camera.screenToLocal(QPointF(1920, 1080)));
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    const double own = 5000;
    int generation = 0;
    for (auto _ : state) {
        const std::vector<Traffic> targets = trafficAt(generation++, camera.visibleBounds());
        std::vector<TrafficMarker::LabelRequest> requests;
        for (const Traffic& t : targets) {
            requests.push_back({camera.latLngToScreen(t.position), TrafficMarker::formatAltitudeTag(TrafficMarker::relativeAltitude(t, own)),
                                TrafficMarker::label(t, std::nullopt), t.alertStatus == TrafficAlertStatus::trafficAdvisory});
        }
        const std::vector<TrafficLabels> layouts = TrafficMarker::placeLabels(requests, camera.latLngToScreen({39.0, -77.0}));
        std::vector<MapMarker> markers;
        for (std::size_t i = 0; i < targets.size(); ++i) {
            markers.push_back(TrafficMarker::marker(targets[i], own, std::nullopt, {}, layouts[i]));
        }
        const MarkerLayer layer(QStringLiteral("traffic"), std::move(markers));
        frame.fill(Qt::black);
        QPainter painter(&frame);
        painter.setTransform(camera.localToScreenTransform());
        layer.paint(painter, MapPaintContext{camera, viewport.normalized(), 1.0, nullptr, false});
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_TrafficUpdate500)->Unit(benchmark::kMillisecond)->Iterations(200)->Repetitions(5);

} // namespace
