#include "data/adsb/fisb_nexrad_decoder.h"
#include "data/adsb/gdl90_service.h"
#include "data/adsb/open_sky_service.h"
#include "data/auth/authenticated_http_client.h"
#include "platform/map/map_camera.h"
#include "presentation/adsb/adsb_radar_layer.h"
#include "presentation/adsb/traffic_bloc.h"
#include "support/gdl90_recording.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QUdpSocket>

#include <benchmark/benchmark.h>

#include <cmath>

namespace qm {

namespace {

constexpr int kBenchTargets = 300;

// A receiver on 127.0.0.1 with a traffic holder listening to it, and a sender that replays the
// recording one second of datagrams at a time.
struct TrafficPipeline {
    ManualClock clock;
    AuthenticatedHttpClient tokens{clock};
    Gdl90Service receiver{clock, [] {
                              Gdl90ServiceOptions o = Gdl90ServiceOptions::machineLocal();
                              return o;
                          }()};
    OpenSkyService internet{QStringLiteral("http://127.0.0.1:9"), tokens, clock};
    TrafficBloc traffic{receiver, internet, clock};
    QUdpSocket sender;
    quint64 reports = 0;

    TrafficPipeline()
    {
        sender.bind(QHostAddress(QHostAddress::LocalHost), 0);
        // The socket's receive buffer holds a second of a busy receiver and more.
        QObject::connect(&receiver, &Gdl90Service::trafficStream, [this] { ++reports; });
        traffic.add(StartTrafficTracking{TrafficSource::gdl90, std::nullopt});
    }
    quint16 port() const { return receiver.listeningPorts().value(0); }
};

} // namespace

// One traffic report from its datagram on the socket to the holder's new state (300 targets in
// the picture), on the UI thread: read, check, decode, emit, copy-and-put into the map, emit the
// state. The UDP transfer itself is the kernel's and not counted: each second of the recording
// is sent first, then processed.
static void BM_TrafficReportToState(benchmark::State& state)
{
    static const auto recording = bench::makeGdl90Recording(30, kBenchTargets, 7);
    TrafficPipeline pipeline;
    // A first pass fills the picture with all 300 targets.
    std::size_t next = 0;
    double processingNs = 0;
    quint64 counted = 0;
    for (auto _ : state) {
        // One recorded second: its datagrams, then wait until they are read.
        const quint64 before = pipeline.reports;
        const quint64 datagramsBefore = pipeline.receiver.datagramsReceived();
        quint64 sent = 0;
        const std::size_t perSecond = recording.datagrams.size() / 30;
        for (std::size_t i = 0; i < perSecond; ++i) {
            pipeline.sender.writeDatagram(recording.datagrams[next], QHostAddress(QHostAddress::LocalHost), pipeline.port());
            next = (next + 1) % recording.datagrams.size();
            ++sent;
        }
        // Give the kernel the datagrams before timing the UI thread's share.
        while (!pipeline.receiver.listeningPorts().isEmpty()) {
            QElapsedTimer spin;
            spin.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            processingNs += static_cast<double>(spin.nsecsElapsed());
            if (pipeline.receiver.datagramsReceived() - datagramsBefore >= sent) {
                break;
            }
        }
        counted += pipeline.reports - before;
    }
    state.counters["reports"] = static_cast<double>(counted);
    state.counters["us_per_report"] = counted ? processingNs / 1000.0 / static_cast<double>(counted) : 0.0;
    state.counters["targets"] = static_cast<double>(pipeline.traffic.state().traffic.size());
    pipeline.traffic.add(StopTrafficTracking{});
}
BENCHMARK(BM_TrafficReportToState)->Unit(benchmark::kMillisecond)->Iterations(60);

// What the map reads each frame: 300 targets dead-reckoned to the display time.
static void BM_InterpolatedActiveTraffic(benchmark::State& state)
{
    ManualClock clock;
    TrafficState traffic;
    for (int i = 0; i < kBenchTargets; ++i) {
        Traffic t;
        t.icaoAddress = QString::number(0xA00000 + i, 16).toUpper();
        t.callsign = QStringLiteral("N%1").arg(100 + i);
        t.position = LatLng{40.0 + (i % 20) * 0.05, -105.0 + (i / 20) * 0.05};
        t.groundSpeed = 90 + i % 200;
        t.track = (i * 37) % 360;
        t.verticalRate = (i % 7 - 3) * 500;
        t.altitude = 3000 + i * 20;
        t.lastUpdate = clock.now().addMSecs(-(i % 25) * 1000);
        traffic.traffic.put(t);
    }
    traffic.interpolationTime = clock.now();
    std::size_t moved = 0;
    for (auto _ : state) {
        moved += traffic.interpolatedActiveTraffic(clock.now()).size();
    }
    benchmark::DoNotOptimize(moved);
}
BENCHMARK(BM_InterpolatedActiveTraffic)->Unit(benchmark::kMicrosecond);

// A radar frame of 450 blocks, all new: block images made and the layer painted over a
// 1280 x 800 map that shows them all.
static void BM_RadarFrame450Blocks(benchmark::State& state)
{
    const QDateTime t0 = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
    auto blocks = std::make_shared<std::vector<FisbNexradStoredBlock>>();
    const int row0 = 40 * 15;
    const int column0 = static_cast<int>((-100.0 + 360.0) / 0.8);
    for (int i = 0; i < 450; ++i) {
        auto block = FisbNexradDecoder::buildBlock((row0 + i / 30) * 450 + column0 + i % 30, false, 0, false);
        for (int k = 0; k < 128; ++k) {
            block->bins[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>((k + i) % 8);
        }
        blocks->push_back(FisbNexradStoredBlock{*block, t0, t0});
    }
    QImage canvas(1280, 800, QImage::Format_ARGB32_Premultiplied);
    const MapCamera camera(LatLng{40.5, -88.0}, 6.3, 0.0, QSizeF(1280, 800));
    const QRectF local = camera.localToScreenTransform().inverted().mapRect(QRectF(0, 0, 1280, 800));
    int round = 0;
    for (auto _ : state) {
        // A new reception each round, so every image is made again.
        for (auto& b : *blocks) {
            b.receivedAt = t0.addSecs(++round);
        }
        auto cache = std::make_shared<AdsbRadarImageCache>();
        cache->sync(*blocks);
        AdsbRadarLayer layer(blocks, cache);
        layer.setOpacity(AdsbRadarLayer::kMapOpacity);
        QPainter painter(&canvas);
        painter.setTransform(camera.localToScreenTransform());
        layer.paint(painter, MapPaintContext{camera, local});
    }
}
BENCHMARK(BM_RadarFrame450Blocks)->Unit(benchmark::kMillisecond);

} // namespace qm
