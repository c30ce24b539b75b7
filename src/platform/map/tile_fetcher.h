#pragma once

#include "platform/map/map_camera.h"
#include "platform/map/tile_network.h"
#include "platform/map/tile_provider.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace qm {

class Clock;
class TileImageCache;
class TileLayer;

// The requesting side of a map view's tile layers: which tiles the camera needs, their requests
// (network or custom provider), time-outs, retries, cancellation of tiles that left the view and
// the report of tiles that failed for good. Arrived tiles go into the image cache.
//
// Retry rules: a network error, timeout, 5xx or undecodable answer is tried again after 1 s and
// 4 s (the layer's maxRetries); then the tile counts as failed, is reported once and is asked
// for again only if still in view a minute later. A 4xx answer is final for the layer's life.
class TileFetcher : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 failedTileRetryMs = 60'000;

    TileFetcher(TileImageCache& cache, TileNetwork& network, Clock& clock, QObject* parent = nullptr);
    ~TileFetcher() override;

    // The tile layers of the view, in any order. Layers whose identity is unchanged keep their
    // requests; the requests of layers that went away are cancelled.
    void setLayers(const std::vector<std::shared_ptr<TileLayer>>& layers);
    // Remembers the camera and asks for tiles on the next turn of the event loop.
    void setCamera(const MapCamera& camera);
    // Requests what the current camera needs and cancels what it no longer needs, at once.
    void updateNow();

    int pendingCount() const;

    // Two fetchers of one view (the camera's and the one asking ahead of a pinch) that never ask
    // for the same tile at once: a tile one of them is loading the other leaves to it, and when
    // one lets a tile go (out of its reach, or failed) the other looks again on the next turn of
    // the event loop. Either may be destroyed first.
    static void pair(TileFetcher& a, TileFetcher& b);

Q_SIGNALS:
    // A tile arrived and is in the cache.
    void tileArrived();
    // A tile failed for good (after its retries); only for layers that report errors.
    void tileFailed(const QString& layerKey, const qm::TileCoordinates& tile, const QString& error);

private:
    struct TileState {
        enum class Kind { loading, failed } kind = Kind::loading;
        TileNetwork::Ticket ticket = 0;
        int attempts = 0;
        qint64 retryAtMs = 0;
    };
    struct Runtime {
        std::shared_ptr<TileLayer> layer;
        int sourceId = 0;
        QHash<quint64, TileState> tiles; // loading or failed, by packed z/x/y
        int providerLoads = 0;
    };

    static quint64 pack(int z, int x, int y);
    void updateRuntime(const std::shared_ptr<Runtime>& runtime);
    void startLoad(const std::shared_ptr<Runtime>& runtime, const TileCoordinates& tile, double priority);
    void loadDone(const std::shared_ptr<Runtime>& runtime, const TileCoordinates& tile, const TileNetwork::Result& result);
    // A failure after its last retry: remembered, reported once.
    void giveUp(Runtime& runtime, const TileCoordinates& tile, const TileNetwork::Result& result);
    void cancelAll(Runtime& runtime);
    void scheduleUpdate(qint64 delayMs = 0);
    // The ticket of the partner's request for the tile, or nullopt when it is not loading it.
    std::optional<TileNetwork::Ticket> partnerLoading(const QString& identity, quint64 key) const;
    // The partner looks again: this one let a tile go that it may need.
    void letGo();

    TileImageCache& m_cache;
    TileNetwork& m_network;
    Clock& m_clock;
    std::optional<MapCamera> m_camera;
    QHash<QString, std::shared_ptr<Runtime>> m_runtimes; // by layer identity
    bool m_updateScheduled = false;
    TileFetcher* m_partner = nullptr;
};

} // namespace qm
