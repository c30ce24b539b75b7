/*
 * Loads weather tiles from disk or network and decodes them for the map. Views and the provider's
 * own load methods all go through load, which keeps the count, and loadInner, which tries the disk
 * cache first and then runs the attempts. Their common state sits in a shared object that each
 * load holds by shared_ptr, so coroutines never depend on the provider or view still existing.
 * Destroying the provider marks that state closed and wakes or aborts what is waiting.
 */
#include "data/weather_tiles/authenticated_wms_tile_provider.h"

#include "core/error/timeout_exception.h"
#include "core/utils/with_timeout.h"
#include "data/auth/authenticated_http_client.h"
#include "data/weather_tiles/tile_disk_cache.h"
#include "platform/map/tile_decoder.h"
#include "platform/network/http_request.h"
#include "platform/network/network_exception.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <coroutine>
#include <map>
#include <memory>

namespace qm {

// What the provider's loads share; kept alive by every load under way, so a load that outlives
// the provider finishes on the objects it started with.
struct AuthenticatedWmsTileProviderShared {
    using HeaderSource = AuthenticatedWmsTileProvider::HeaderSource;
    AuthenticatedWmsTileProviderShared(HeaderSource source, TileDiskCache* cache, Clock& c) : headers(std::move(source)), diskCache(cache), clock(c) {}

    HeaderSource headers;
    // Becomes null when the cache is destroyed, so loads must test it before each use. The clock
    // below is a plain reference and has to outlive the last load.
    QPointer<TileDiskCache> diskCache;
    Clock& clock;
    // Has no QObject parent, so it lives as long as the shared state and not just as long as the
    // provider.
    std::unique_ptr<QNetworkAccessManager> network = std::make_unique<QNetworkAccessManager>();
    TileFetchGate gate;
    int inFlight = 0;
    bool closed = false;
    std::function<void(int)> countChanged;

    // Backoff waits under way: woken at once when the provider goes.
    struct Sleeper {
        Clock::TimerId timer = 0;
        std::coroutine_handle<> handle;
    };
    std::map<quint64, Sleeper> sleepers;
    quint64 nextSleeper = 1;

    // Everything under way ends now: open requests are aborted (their loads fail as cancelled),
    // backoff waits end, and loads waiting for the gate find the provider closed.
    void shutDown()
    {
        // Set before anything is aborted or resumed, because the loads woken below test it to
        // decide whether to stop.
        closed = true;
        const auto replies = network->findChildren<QNetworkReply*>();
        for (QNetworkReply* reply : replies) {
            if (reply->isRunning()) {
                reply->abort();
            }
        }
        // The map is emptied first: a resumed load runs at once inside this loop, and it must not
        // be able to change the map being walked.
        std::map<quint64, Sleeper> waiting;
        waiting.swap(sleepers);
        for (auto& [id, sleeper] : waiting) {
            clock.cancel(sleeper.timer);
            sleeper.handle.resume();
        }
    }

    void addInFlight(int delta)
    {
        inFlight += delta;
        if (countChanged) {
            countChanged(inFlight);
        }
    }
};

namespace {

// Waits on the provider's clock; the provider's going ends the wait early.
struct TileBackoffWait {
    std::shared_ptr<AuthenticatedWmsTileProviderShared> shared;
    qint64 delayMs;
    // Once the provider is closed there is no wait at all; the load goes straight on to its closed
    // check.
    bool await_ready() const noexcept { return shared->closed; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        const quint64 id = shared->nextSleeper++;
        // The timer holds only a weak reference, so a pending callback does not prolong the shared
        // state. The suspended load keeps it alive through its own pointer.
        std::weak_ptr<AuthenticatedWmsTileProviderShared> weak = shared;
        const Clock::TimerId timer = shared->clock.schedule(delayMs, [weak, id] {
            auto alive = weak.lock();
            if (!alive) {
                return;
            }
            auto it = alive->sleepers.find(id);
            if (it == alive->sleepers.end()) {
                return;
            }
            // The handle is copied and the entry erased before resuming, as erasing destroys the
            // entry. It also ensures that shutDown cannot resume the same coroutine a second time.
            const std::coroutine_handle<> waiting = it->second.handle;
            alive->sleepers.erase(it);
            waiting.resume();
        });
        shared->sleepers.emplace(id, AuthenticatedWmsTileProviderShared::Sleeper{timer, handle});
    }
    void await_resume() const noexcept {}
};

} // namespace

// One tile source of a layer: a URL template or WMS options over the shared loads.
class AuthenticatedWmsTileProvider::View : public TileProvider {
public:
    View(std::shared_ptr<Shared> shared, std::optional<QString> urlTemplate, std::optional<WmsOptions> wms)
        : m_shared(std::move(shared)), m_template(std::move(urlTemplate)), m_wms(std::move(wms))
    {
    }

    // The prefixes keep template and WMS keys apart. Reading m_wms without a test relies on each
    // view having exactly one of the two sources, as forUrlTemplate and forWms ensure.
    QString cacheKey() const override
    {
        if (m_template) {
            return QStringLiteral("wx_tiles|") + *m_template;
        }
        return QStringLiteral("wx_wms|") + m_wms->baseUrl + QLatin1Char('|') + m_wms->layers.join(QLatin1Char(',')) +
               QLatin1Char('|') + m_wms->styles + QLatin1Char('|') + m_wms->format + QLatin1Char('|') + m_wms->crs;
    }

    QCoro::Task<QImage> loadTile(TileCoordinates tile) override
    {
        // The URL is computed before the first suspension, while the view surely exists; after
        // that only locals are used, so the view may go during the load.
        const QUrl url = m_template ? TileLayer::expandTemplate(*m_template, tile) : TileLayer::wmsTileUrl(*m_wms, tile, tileSize());
        std::shared_ptr<Shared> shared = m_shared;
        auto bytesTask = AuthenticatedWmsTileProvider::load(shared, url.toString(QUrl::FullyEncoded));
        QByteArray bytes = co_await std::move(bytesTask);
        auto decoding = TileDecoder::decodeAsync(std::move(bytes));
        QImage image = co_await std::move(decoding);
        // An undecodable body fails the tile here, whereas loadImage hands the null image to its
        // caller.
        if (image.isNull()) {
            throw std::runtime_error("tile is not an image: " + url.toString(QUrl::FullyEncoded).toStdString());
        }
        co_return image;
    }

private:
    std::shared_ptr<Shared> m_shared;
    std::optional<QString> m_template;
    std::optional<WmsOptions> m_wms;
};

AuthenticatedWmsTileProvider::AuthenticatedWmsTileProvider(HeaderSource headers, TileDiskCache* diskCache, Clock& clock, QObject* parent)
    : QObject(parent), m_shared(std::make_shared<Shared>(std::move(headers), diskCache, clock))
{
    QPointer<AuthenticatedWmsTileProvider> self(this);
    m_shared->countChanged = [self](int count) {
        if (self) {
            Q_EMIT self->inFlightChanged(count);
        }
    };
}

AuthenticatedWmsTileProvider::~AuthenticatedWmsTileProvider()
{
    // Cleared first because shutDown resumes loads that lower the count. The QPointer in the
    // callback is still set at this stage, so it would emit from an object being destroyed.
    m_shared->countChanged = nullptr;
    m_shared->shutDown();
}

AuthenticatedWmsTileProvider::HeaderSource AuthenticatedWmsTileProvider::headersOf(AuthenticatedHttpClient& tokens)
{
    QPointer<AuthenticatedHttpClient> provider(&tokens);
    // Without a client the map is empty and the request goes out with no added headers. The
    // captured pointer is read only before the wait, since it lives in the closure and not in the
    // coroutine.
    return [provider]() -> QCoro::Task<QMap<QByteArray, QByteArray>> {
        if (!provider) {
            co_return QMap<QByteArray, QByteArray>{};
        }
        auto asking = provider->getHeaders();
        co_return co_await std::move(asking);
    };
}

std::shared_ptr<TileProvider> AuthenticatedWmsTileProvider::forUrlTemplate(QString urlTemplate)
{
    return std::make_shared<View>(m_shared, std::move(urlTemplate), std::nullopt);
}

std::shared_ptr<TileProvider> AuthenticatedWmsTileProvider::forWms(WmsOptions wms)
{
    return std::make_shared<View>(m_shared, std::nullopt, std::move(wms));
}

// Only raises the flag: backoff waits run their time and then find it set. A tile in the disk
// cache is still served, because loadInner reads the cache before testing the flag.
void AuthenticatedWmsTileProvider::close() { m_shared->closed = true; }
bool AuthenticatedWmsTileProvider::isClosed() const { return m_shared->closed; }
int AuthenticatedWmsTileProvider::inFlight() const { return m_shared->inFlight; }
const TileFetchGate& AuthenticatedWmsTileProvider::gate() const { return m_shared->gate; }

std::optional<qint64> AuthenticatedWmsTileProvider::receiveTimeoutOverride(const QString& url)
{
    if (url.contains(QLatin1String("/cloud-vis-tiles/"))) {
        return kCloudVisReceiveTimeoutMs;
    }
    return std::nullopt;
}

// Rethrows the error to sort it by type. The specific handlers must stay above std::exception,
// which would otherwise take a 404 as worth retrying.
bool AuthenticatedWmsTileProvider::isTransient(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TileHttpStatusException& e) {
        // 503 is tried again; 404, and also a 3xx, is final.
        return e.status() >= 500;
    } catch (const TimeoutException&) {
        return true;
    } catch (const NetworkException& e) {
        // A refused certificate and a cancelled request do not pass by trying again; every other
        // transport failure may.
        const QString message = e.message();
        // The message text decides, so rewording these errors in the network layer changes what is
        // retried. An aborted request counts as cancelled and ends its load.
        return !(message.contains(QLatin1String("TLS")) || message.contains(QLatin1String("cancelled")) ||
                 message.contains(QLatin1String("discarded")));
    } catch (const std::exception&) {
        // This is where the empty-answer runtime_error from loadInner lands, which makes it
        // retryable.
        return true;
    } catch (...) {
        return false;
    }
}

QCoro::Task<QByteArray> AuthenticatedWmsTileProvider::loadBytes(QString url)
{
    std::shared_ptr<Shared> shared = m_shared;
    auto loading = load(shared, std::move(url));
    co_return co_await std::move(loading);
}

QCoro::Task<QImage> AuthenticatedWmsTileProvider::loadImage(QString url)
{
    std::shared_ptr<Shared> shared = m_shared;
    auto loading = load(shared, std::move(url));
    QByteArray bytes = co_await std::move(loading);
    auto decoding = TileDecoder::decodeAsync(std::move(bytes));
    co_return co_await std::move(decoding);
}

// Wraps loadInner so that the count rises and falls once per load, whether it succeeds, fails or
// is served from disk. The error is held until the count is lowered, then rethrown unchanged.
QCoro::Task<QByteArray> AuthenticatedWmsTileProvider::load(std::shared_ptr<Shared> shared, QString url)
{
    shared->addInFlight(1);
    std::exception_ptr failure;
    QByteArray bytes;
    try {
        auto inner = loadInner(shared, std::move(url));
        bytes = co_await std::move(inner);
    } catch (...) {
        failure = std::current_exception();
    }
    shared->addInFlight(-1);
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return bytes;
}

QCoro::Task<QByteArray> AuthenticatedWmsTileProvider::loadInner(std::shared_ptr<Shared> shared, QString url)
{
    if (shared->diskCache) {
        auto reading = shared->diskCache->get(url);
        std::optional<QByteArray> cached = co_await std::move(reading);
        if (cached) {
            co_return std::move(*cached);
        }
    }
    std::exception_ptr last;
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        if (attempt > 0) {
            // The first attempt goes at once; attempt 1 waits 1 * 250 ms and attempt 2 waits 2 *
            // 250 ms. No gate slot is held meanwhile, so other tiles can use it.
            TileBackoffWait waiting{shared, attempt * kBackoffStepMs}; // named: GCC 12 mishandles awaiter temporaries
            co_await waiting;
        }
        if (shared->closed) {
            throw std::runtime_error("tile provider closed");
        }
        // Missing authentication does not stop the request: it goes without, and the server decides.
        QMap<QByteArray, QByteArray> auth;
        if (shared->headers) {
            try {
                // Headers are asked for anew on each attempt and before the gate, so a slow token
                // does not occupy a slot.
                auto asking = withTimeout(shared->clock, kHeaderWaitMs, shared->headers());
                auth = co_await std::move(asking);
            } catch (const TimeoutException&) {
                auth.clear();
            }
        }
        auto acquiring = shared->gate.acquire();
        co_await std::move(acquiring);
        // The provider may have closed while this load queued. The slot is already taken and the
        // try below has not begun, so it is given back by hand.
        if (shared->closed) {
            shared->gate.release();
            throw std::runtime_error("tile provider closed");
        }
        try {
            QNetworkRequest request{QUrl(url)};
            for (auto it = auth.cbegin(); it != auth.cend(); ++it) {
                request.setRawHeader(it.key(), it.value());
            }
            const qint64 receiveMs = receiveTimeoutOverride(url).value_or(kReceiveTimeoutMs);
            auto sending = sendHttpRequest(*shared->network, shared->clock, "GET", request, {}, receiveMs, kConnectTimeoutMs);
            HttpResponse response = co_await std::move(sending);
            if (response.status < 200 || response.status > 299) {
                throw TileHttpStatusException(response.status, url);
            }
            if (response.body.isEmpty()) {
                throw std::runtime_error(("empty tile response from " + url).toStdString());
            }
            const QByteArray cacheControl = response.header("cache-control");
            // Without a "cache-control" header the parser gets nullopt; without a resulting
            // lifetime the tile is not stored.
            const std::optional<qint64> lifetime =
                TileDiskCache::maxAgeFrom(cacheControl.isNull() ? std::nullopt : std::optional<QString>(QString::fromLatin1(cacheControl)));
            if (lifetime && shared->diskCache) {
                // Written without waiting: the tile is drawn whether or not the disk keeps it.
                QCoro::Task<void> storing = shared->diskCache->put(url, response.body, *lifetime);
                Q_UNUSED(storing);
            }
            shared->gate.release();
            co_return std::move(response.body);
        } catch (...) {
            // Every failure after acquiring passes here, so the slot is returned before the error
            // is judged or a backoff begins.
            shared->gate.release();
            last = std::current_exception();
        }
        if (!isTransient(last)) {
            std::rethrow_exception(last);
        }
    }
    // Reached only when the third attempt also failed with a transient error, so last is set.
    std::rethrow_exception(last);
}

} // namespace qm
