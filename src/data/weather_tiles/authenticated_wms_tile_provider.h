#pragma once

#include "core/utils/clock.h"
#include "data/weather_tiles/tile_fetch_gate.h"
#include "platform/map/tile_layer.h"
#include "platform/map/tile_provider.h"

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace qm {

class AuthenticatedHttpClient;
class TileDiskCache;
struct AuthenticatedWmsTileProviderShared;

// A tile answer outside 200..299.
class TileHttpStatusException : public std::runtime_error {
public:
    TileHttpStatusException(int status, const QString& url)
        : std::runtime_error(QStringLiteral("tile request failed with HTTP %1: %2").arg(status).arg(url).toStdString()),
          m_status(status)
    {
    }
    int status() const { return m_status; }

private:
    int m_status;
};

// The source of every weather tile the map draws from the app's weather API host: composite radar,
// forecast radar, the WMS overlays and the cloud-base and visibility tiles. A tile comes from the
// disk cache when it holds a fresh copy; otherwise it is fetched with the pilot's bearer token
// through one gate of six requests for all weather layers, with up to three attempts for failures
// that may pass (time-outs, connection errors, 5xx, an empty answer), 250 ms and 500 ms apart.
// A 4xx fails the tile after one request. Responses whose "cache-control" allows it go to the
// disk cache. The count of tile loads under way tells the map that weather is loading.
//
// The map's layers reach it through per-source views (forUrlTemplate, forWms) that compute each
// tile's URL the way the map view does. All views of one provider share its client, gate, count
// and disk cache. Since the provider's attempts are the only retries, its layers set
// TileLayerOptions::maxRetries to 0. UI thread only; loads under way when the provider goes
// finish on their own.
class AuthenticatedWmsTileProvider : public QObject {
    Q_OBJECT
public:
    using HeaderSource = std::function<QCoro::Task<QMap<QByteArray, QByteArray>>()>;

    static constexpr int kMaxAttempts = 3;
    static constexpr qint64 kBackoffStepMs = 250;
    static constexpr qint64 kHeaderWaitMs = 8000;
    static constexpr qint64 kConnectTimeoutMs = 10'000;
    static constexpr qint64 kReceiveTimeoutMs = 30'000;
    static constexpr qint64 kCloudVisReceiveTimeoutMs = 45'000;

    // diskCache may be null (no disk cache).
    AuthenticatedWmsTileProvider(HeaderSource headers, TileDiskCache* diskCache, Clock& clock, QObject* parent = nullptr);
    ~AuthenticatedWmsTileProvider() override;

    // The bearer headers of the app's web services.
    static HeaderSource headersOf(AuthenticatedHttpClient& tokens);

    // A view whose tiles are the expanded template (TileLayer::expandTemplate).
    std::shared_ptr<TileProvider> forUrlTemplate(QString urlTemplate);
    // A view whose tiles are WMS 1.3.0 GetMap requests (TileLayer::wmsTileUrl).
    std::shared_ptr<TileProvider> forWms(WmsOptions wms);

    // One tile load: the image bytes from the disk cache or the network. Throws the last
    // transient error after three attempts, the first other error at once.
    QCoro::Task<QByteArray> loadBytes(QString url);
    // loadBytes decoded on a worker thread.
    QCoro::Task<QImage> loadImage(QString url);

    // Sends nothing more; requests already open run to their end. The provider's destruction
    // goes further: open requests are aborted and backoff waits end, so no load outlives it long.
    void close();
    bool isClosed() const;

    // Tile loads started and not yet finished.
    int inFlight() const;
    const TileFetchGate& gate() const;

    // Whether a failed attempt may be tried again.
    static bool isTransient(const std::exception_ptr& error);
    // 45 s for cloud-base and visibility tiles, none (the client's 30 s) for the others.
    static std::optional<qint64> receiveTimeoutOverride(const QString& url);

Q_SIGNALS:
    void inFlightChanged(int count);

private:
    using Shared = AuthenticatedWmsTileProviderShared;
    class View;
    static QCoro::Task<QByteArray> loadInner(std::shared_ptr<Shared> shared, QString url);
    static QCoro::Task<QByteArray> load(std::shared_ptr<Shared> shared, QString url);

    std::shared_ptr<Shared> m_shared;
};

} // namespace qm
