#include "platform/map/tile_fetcher.h"

#include "core/log/app_logger.h"
#include "core/utils/clock.h"
#include "platform/map/tile_decoder.h"
#include "platform/map/tile_image_cache.h"
#include "platform/map/tile_layer.h"
#include "platform/map/tile_range.h"
#include "platform/map/web_mercator.h"

#include <QPointer>
#include <QSet>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace qm {
namespace {

// Provider loads run at most this many at a time per layer; the rest start as others finish.
constexpr int kMaxTileProviderLoads = 8;

double tileBackoffMs(int attempt) { return attempt <= 1 ? 1000.0 : 4000.0; }

using ProviderDone = std::function<void(const TileNetwork::Result&)>;

// Runs one provider load to its end; the result goes to done even when the provider throws.
QCoro::Task<void> runProviderLoad(std::shared_ptr<TileProvider> provider, TileCoordinates tile, ProviderDone done)
{
    TileNetwork::Result result;
    try {
        QImage image = co_await provider->loadTile(tile);
        if (image.isNull()) {
            result.outcome = TileNetwork::Result::Outcome::empty;
        } else {
            result.outcome = TileNetwork::Result::Outcome::image;
            result.image = TileDecoder::prepare(std::move(image));
        }
    } catch (const std::exception& e) {
        result.outcome = TileNetwork::Result::Outcome::failed;
        result.error = QString::fromUtf8(e.what());
    } catch (...) {
        result.outcome = TileNetwork::Result::Outcome::failed;
        result.error = QStringLiteral("unknown error");
    }
    done(result);
}

} // namespace

TileFetcher::TileFetcher(TileImageCache& cache, TileNetwork& network, Clock& clock, QObject* parent)
    : QObject(parent), m_cache(cache), m_network(network), m_clock(clock)
{
}

TileFetcher::~TileFetcher()
{
    if (m_partner) {
        m_partner->m_partner = nullptr;
        m_partner = nullptr;
    }
    for (const auto& runtime : std::as_const(m_runtimes)) {
        cancelAll(*runtime);
    }
}

quint64 TileFetcher::pack(int z, int x, int y)
{
    return (static_cast<quint64>(z) << 58) | (static_cast<quint64>(static_cast<quint32>(x) & 0x1FFFFFFF) << 29)
        | (static_cast<quint64>(static_cast<quint32>(y) & 0x1FFFFFFF));
}

void TileFetcher::pair(TileFetcher& a, TileFetcher& b)
{
    a.m_partner = &b;
    b.m_partner = &a;
}

std::optional<TileNetwork::Ticket> TileFetcher::partnerLoading(const QString& identity, quint64 key) const
{
    if (!m_partner) {
        return std::nullopt;
    }
    const std::shared_ptr<Runtime> runtime = m_partner->m_runtimes.value(identity);
    if (!runtime) {
        return std::nullopt;
    }
    const auto it = runtime->tiles.constFind(key);
    if (it == runtime->tiles.constEnd() || it->kind != TileState::Kind::loading) {
        return std::nullopt;
    }
    return it->ticket;
}

void TileFetcher::letGo()
{
    if (m_partner) {
        m_partner->scheduleUpdate();
    }
}

void TileFetcher::setLayers(const std::vector<std::shared_ptr<TileLayer>>& layers)
{
    QHash<QString, std::shared_ptr<Runtime>> next;
    for (const auto& layer : layers) {
        const QString identity = layer->identity();
        auto runtime = next.value(identity);
        if (!runtime) {
            runtime = m_runtimes.take(identity);
        }
        if (!runtime) {
            runtime = std::make_shared<Runtime>();
            runtime->sourceId = m_cache.sourceId(identity);
        }
        runtime->layer = layer;
        next.insert(identity, runtime);
    }
    for (const auto& gone : std::as_const(m_runtimes)) {
        cancelAll(*gone);
    }
    m_runtimes = std::move(next);
    scheduleUpdate();
}

void TileFetcher::cancelAll(Runtime& runtime)
{
    bool dropped = false;
    for (auto it = runtime.tiles.begin(); it != runtime.tiles.end(); ++it) {
        if (it->kind == TileState::Kind::loading && it->ticket != 0) {
            m_network.cancel(it->ticket);
            dropped = true;
        }
    }
    runtime.tiles.clear();
    if (dropped) {
        letGo();
    }
}

void TileFetcher::setCamera(const MapCamera& camera)
{
    m_camera = camera;
    scheduleUpdate();
}

void TileFetcher::scheduleUpdate(qint64 delayMs)
{
    if (delayMs > 0) {
        QPointer<TileFetcher> self(this);
        m_clock.schedule(delayMs, [self] {
            if (self) {
                self->scheduleUpdate();
            }
        });
        return;
    }
    if (m_updateScheduled) {
        return;
    }
    m_updateScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_updateScheduled = false;
        updateNow();
    });
}

int TileFetcher::pendingCount() const
{
    int n = 0;
    for (const auto& runtime : m_runtimes) {
        for (const TileState& s : runtime->tiles) {
            n += s.kind == TileState::Kind::loading ? 1 : 0;
        }
    }
    return n;
}

void TileFetcher::updateNow()
{
    if (!m_camera || m_camera->size().isEmpty()) {
        return;
    }
    const auto runtimes = m_runtimes.values();
    for (const auto& runtime : runtimes) {
        updateRuntime(runtime);
    }
}

void TileFetcher::updateRuntime(const std::shared_ptr<Runtime>& runtime)
{
    const TileLayer& layer = *runtime->layer;
    const MapCamera& camera = *m_camera;
    if (!layer.isShownAt(camera.zoom())) {
        cancelAll(*runtime);
        return;
    }
    const TileRange keep = TileRange::visible(layer, camera, layer.options().keepMargin);
    const TileRange want = TileRange::visible(layer, camera, layer.options().preloadMargin);
    const int z = want.z;
    const int n = 1 << z;

    // Requests for tiles that left the view (or another level) are cancelled.
    bool dropped = false;
    for (auto it = runtime->tiles.begin(); it != runtime->tiles.end();) {
        const int tz = static_cast<int>(it.key() >> 58);
        const int tx = static_cast<int>((it.key() >> 29) & 0x1FFFFFFF);
        const int ty = static_cast<int>(it.key() & 0x1FFFFFFF);
        const bool kept = tz == keep.z && ty >= keep.y0 && ty <= keep.y1 && keep.holdsColumn(tx);
        if (it->kind == TileState::Kind::loading && !kept && it->ticket != 0) {
            m_network.cancel(it->ticket);
            it = runtime->tiles.erase(it);
            dropped = true;
        } else if (it->kind == TileState::Kind::failed && !kept && it->retryAtMs != std::numeric_limits<qint64>::max()) {
            // Forget passing failures out of view: coming back later tries again.
            it = runtime->tiles.erase(it);
        } else {
            ++it;
        }
    }
    if (dropped) {
        letGo();
    }

    // Wanted tiles, nearest the centre first.
    struct Wanted {
        TileCoordinates tile;
        double distance;
    };
    std::vector<Wanted> wanted;
    const double span = WebMercator::tileSize * std::exp2(camera.zoom() - z);
    const QPointF centre = camera.centerWorld() / span;
    QSet<quint64> seen; // a world shown twice holds each tile twice
    for (int y = want.y0; y <= want.y1; ++y) {
        for (int x = want.x0; x <= want.x1; ++x) {
            const TileCoordinates tile{z, TileRange::wrapColumn(x, n), y};
            if (m_cache.contains({runtime->sourceId, tile.z, tile.x, tile.y}) || seen.contains(pack(tile.z, tile.x, tile.y))) {
                continue;
            }
            seen.insert(pack(tile.z, tile.x, tile.y));
            const double dx = x + 0.5 - centre.x();
            const double dy = y + 0.5 - centre.y();
            wanted.push_back({tile, dx * dx + dy * dy});
        }
    }
    std::sort(wanted.begin(), wanted.end(), [](const Wanted& a, const Wanted& b) { return a.distance < b.distance; });

    const qint64 now = m_clock.nowMs();
    const QString identity = layer.identity();
    for (const Wanted& w : wanted) {
        const quint64 key = pack(w.tile.z, w.tile.x, w.tile.y);
        if (const std::optional<TileNetwork::Ticket> theirs = partnerLoading(identity, key)) {
            // On its way through the partner: it comes in for both, as soon as this one needs it.
            if (*theirs != 0) {
                m_network.setPriority(*theirs, w.distance);
            }
            continue;
        }
        auto it = runtime->tiles.find(key);
        if (it != runtime->tiles.end()) {
            if (it->kind == TileState::Kind::loading) {
                if (it->ticket != 0) {
                    m_network.setPriority(it->ticket, w.distance);
                }
                continue;
            }
            if (now < it->retryAtMs) {
                continue;
            }
        }
        if (layer.sourceKind() == TileLayer::SourceKind::provider && runtime->providerLoads >= kMaxTileProviderLoads) {
            break;
        }
        startLoad(runtime, w.tile, w.distance);
    }
}

void TileFetcher::startLoad(const std::shared_ptr<Runtime>& runtime, const TileCoordinates& tile, double priority)
{
    const TileLayer& layer = *runtime->layer;
    if (layer.sourceKind() == TileLayer::SourceKind::provider && !layer.provider()) {
        return;
    }
    const quint64 key = pack(tile.z, tile.x, tile.y);
    const int attempts = runtime->tiles.value(key).attempts;
    TileState state;
    state.kind = TileState::Kind::loading;
    state.attempts = attempts;
    runtime->tiles.insert(key, state);

    QPointer<TileFetcher> self(this);
    std::weak_ptr<Runtime> weak = runtime;
    auto done = [self, weak, tile](const TileNetwork::Result& result) {
        auto rt = weak.lock();
        if (self && rt) {
            self->loadDone(rt, tile, result);
        }
    };
    if (layer.sourceKind() == TileLayer::SourceKind::provider) {
        ++runtime->providerLoads;
        runProviderLoad(layer.provider(), tile, std::move(done));
        return;
    }
    TileNetwork::Request request;
    request.url = layer.tileUrl(tile);
    request.headers = layer.options().headers;
    request.timeoutMs = layer.options().timeoutMs;
    const TileNetwork::Ticket ticket = m_network.fetch(std::move(request), priority, std::move(done));
    auto it = runtime->tiles.find(key);
    if (it != runtime->tiles.end() && it->kind == TileState::Kind::loading) {
        it->ticket = ticket;
    }
}

void TileFetcher::loadDone(const std::shared_ptr<Runtime>& runtime, const TileCoordinates& tile, const TileNetwork::Result& result)
{
    const TileLayer& layer = *runtime->layer;
    const bool fromProvider = layer.sourceKind() == TileLayer::SourceKind::provider;
    if (fromProvider) {
        --runtime->providerLoads;
    }
    const quint64 key = pack(tile.z, tile.x, tile.y);
    const int attempts = runtime->tiles.value(key).attempts + 1;
    using Outcome = TileNetwork::Result::Outcome;
    switch (result.outcome) {
    case Outcome::image:
    case Outcome::empty:
        runtime->tiles.remove(key);
        m_cache.insert({runtime->sourceId, tile.z, tile.x, tile.y}, result.image);
        Q_EMIT tileArrived();
        break;
    case Outcome::missing:
    case Outcome::failed:
        if (result.outcome == Outcome::missing || attempts > layer.options().maxRetries) {
            giveUp(*runtime, tile, result);
        } else {
            const qint64 delay = static_cast<qint64>(tileBackoffMs(attempts));
            TileState state;
            state.kind = TileState::Kind::failed;
            state.retryAtMs = m_clock.nowMs() + delay;
            state.attempts = attempts;
            runtime->tiles.insert(key, state);
            scheduleUpdate(delay);
        }
        letGo();
        break;
    }
    if (fromProvider) {
        scheduleUpdate();
    }
}

void TileFetcher::giveUp(Runtime& runtime, const TileCoordinates& tile, const TileNetwork::Result& result)
{
    const bool missing = result.outcome == TileNetwork::Result::Outcome::missing;
    TileState state;
    state.kind = TileState::Kind::failed;
    // A missing tile is not asked for again while the layer lives; other failures after a
    // minute, if still in view.
    state.retryAtMs = missing ? std::numeric_limits<qint64>::max() : m_clock.nowMs() + failedTileRetryMs;
    state.attempts = 0;
    AppLogger::debug(QStringLiteral("TileFetcher"),
        QStringLiteral("tile %1 %2 %3 of %4 failed: %5").arg(tile.z).arg(tile.x).arg(tile.y).arg(runtime.layer->key(), result.error));
    runtime.tiles.insert(pack(tile.z, tile.x, tile.y), state);
    if (!missing) {
        scheduleUpdate(failedTileRetryMs);
    }
    if (runtime.layer->options().reportErrors) {
        // The layer may be replaced by its own callback: keep it alive meanwhile.
        const std::shared_ptr<TileLayer> keep = runtime.layer;
        if (keep->options().onTileError) {
            keep->options().onTileError(tile, result.error);
        }
        Q_EMIT tileFailed(keep->key(), tile, result.error);
    }
}

} // namespace qm
