/*
 * Polls a web service for the aircraft around a map centre and emits each answer as a complete
 * picture. start() sends the first request and arms a poll timer that re-arms itself; a moved
 * centre or an unexpectedly empty answer adds one early request through a second timer. Both lead
 * to fetchTraffic(), a coroutine that waits for the sign-in headers and then for the answer, and
 * checks after each wait that the service still exists and is not disposed. Failures are counted
 * and reported from the second in a row. stop() allows a new start(), dispose() does not.
 */
#include "data/adsb/open_sky_service.h"

#include "core/error/timeout_exception.h"
#include "core/log/app_logger.h"
#include "data/auth/authenticated_http_client.h"
#include "domain/common/geodesy.h"
#include "platform/network/http_request.h"
#include "platform/network/network_exception.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qm {

namespace {

const QByteArray kOpenSkyGet = QByteArrayLiteral("GET");

// A number, or text that reads as one; anything else is missing.
std::optional<double> numberField(const QJsonValue& value)
{
    if (value.isDouble()) {
        const double v = value.toDouble();
        return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
    }
    if (value.isString()) {
        bool ok = false;
        const double v = value.toString().trimmed().toDouble(&ok);
        return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
    }
    return std::nullopt;
}

// The text form of a text or a number.
std::optional<QString> textField(const QJsonValue& value)
{
    if (value.isString()) {
        return value.toString();
    }
    if (value.isDouble()) {
        const double v = value.toDouble();
        // Whole numbers are printed in full: 1234567 would otherwise come out as "1.23457e+06"
        // with the default six digits. The bound keeps the cast exact and keeps infinity out of
        // it.
        if (v == std::floor(v) && std::abs(v) < 1e15) {
            return QString::number(static_cast<qint64>(v));
        }
        return QString::number(v);
    }
    return std::nullopt;
}

// Status 0 stands for a failure without an HTTP status, such as a timeout, and takes the default
// branch. The message is used in that branch alone.
QString failureTextFor(int status, const QString& message)
{
    switch (status) {
    case 401:
        return QStringLiteral("Authentication required - sign in to view traffic");
    case 429:
        return QStringLiteral("Rate limited - too many requests");
    case 502:
        return QStringLiteral("Traffic service unavailable");
    default:
        return QStringLiteral("Network error: ") + message;
    }
}

} // namespace

// The HTTP client is kept by address and not owned, so it must outlive the service.
OpenSkyService::OpenSkyService(QString apiHost, AuthenticatedHttpClient& tokens, Clock& clock, QObject* parent)
    : QObject(parent), m_apiHost(std::move(apiHost)), m_tokens(&tokens), m_clock(clock),
      m_network(std::make_unique<QNetworkAccessManager>())
{
    // The request path begins with a slash, so any slash left at the end of the host would be
    // doubled.
    while (m_apiHost.endsWith(QLatin1Char('/'))) {
        m_apiHost.chop(1);
    }
}

OpenSkyService::~OpenSkyService()
{
    // The timer callbacks hold a bare this, so no timer may stay armed once the object is gone.
    m_disposed = true;
    cancelTimers();
}

// Measures from the centre to a corner, so the circle reaches the edge of the view, and keeps the
// result within the allowed radii.
double OpenSkyService::radiusNmForViewport(LatLng center, LatLng corner)
{
    double nm = kStartRadiusNm;
    try {
        nm = Geodesy::distanceNm(center, corner);
    } catch (const GeodesyError&) {
        nm = kMaxRadiusNm; // nearly antipodal: as wide as it gets
    }
    return std::clamp(nm, kMinRadiusNm, kMaxRadiusNm);
}

// May be called again while running: the radius goes back to the start value and the poll timer is
// replaced, not doubled. Without a centre the fetches return at once, but polling goes on until
// updateCenter() supplies one.
void OpenSkyService::start(std::optional<LatLng> center)
{
    if (m_disposed) {
        return;
    }
    m_center = center;
    m_radiusNm = kStartRadiusNm;
    // Has to be set before the fetch, which returns at once when the service is not running.
    m_running = true;
    // The coroutine runs straight away up to its first wait and carries on after the returned task
    // is dropped, so nobody awaits it here.
    auto first = fetchTraffic(false);
    Q_UNUSED(first);
    if (m_pollTimer) {
        m_clock.cancel(*m_pollTimer);
        m_pollTimer.reset();
    }
    schedulePoll();
}

void OpenSkyService::schedulePoll()
{
    m_pollTimer = m_clock.schedule(kPollIntervalMs, [this] {
        // The timer has fired, so its id is forgotten before anything else can try to cancel it.
        m_pollTimer.reset();
        if (!m_running || m_disposed) {
            return;
        }
        auto poll = fetchTraffic(false);
        Q_UNUSED(poll);
        // Armed without waiting for the answer, so a slow request doesn't delay the next poll.
        schedulePoll();
    });
}

void OpenSkyService::cancelTimers()
{
    if (m_pollTimer) {
        m_clock.cancel(*m_pollTimer);
        m_pollTimer.reset();
    }
    if (m_fastFollowTimer) {
        m_clock.cancel(*m_fastFollowTimer);
        m_fastFollowTimer.reset();
    }
}

void OpenSkyService::stop()
{
    m_running = false;
    cancelTimers();
    // Forgetting the last request lets a start() right after this fetch at once instead of being
    // held back by the minimum spacing. Forgetting the picture means the next empty answer is
    // published as it is.
    m_lastRequestMs.reset();
    m_lastRequestCenter.reset();
    m_lastPublished = TrafficMap();
    m_heldBack = false;
    m_failures = 0;
}

void OpenSkyService::dispose()
{
    // Never cleared again, so a later start() returns without doing anything.
    m_disposed = true;
    stop();
    QObject::disconnect(this, nullptr, nullptr, nullptr);
}

// The new centre and radius are stored in every case, so the next poll uses them even when no
// early request follows. A changed radius alone doesn't cause one.
void OpenSkyService::updateCenter(LatLng center, double radiusNm)
{
    const std::optional<LatLng> lastRequest = m_lastRequestCenter;
    m_center = center;
    m_radiusNm = std::clamp(radiusNm, kMinRadiusNm, kMaxRadiusNm);
    if (!m_running) {
        return;
    }
    // Compared with the centre of the last request, not of the last call, so small moves add up:
    // two moves of half the limit in the same direction reach it.
    if (lastRequest && std::abs(center.latitude - lastRequest->latitude) < kRecentreDegrees
        && std::abs(center.longitude - lastRequest->longitude) < kRecentreDegrees) {
        return;
    }
    scheduleFastFollow();
}

// A timer already armed is left alone, so a run of calls makes one request and steady map movement
// can't keep pushing it back. The request uses the centre held when the timer fires.
void OpenSkyService::scheduleFastFollow()
{
    if (!m_running || m_disposed || m_fastFollowTimer) {
        return;
    }
    m_fastFollowTimer = m_clock.schedule(kFastFollowMs, [this] {
        m_fastFollowTimer.reset();
        auto follow = fetchTraffic(true);
        Q_UNUSED(follow);
    });
}

// Throws when the body is not JSON, which fetchTraffic() counts as a failure. JSON of another
// shape gives an empty map. An aircraft without an address or a valid position is skipped; warming
// may be null.
TrafficMap OpenSkyService::parseResponse(const QByteArray& body, const QDateTime& now, bool* warming)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        throw std::runtime_error("the traffic answer is not JSON: " + error.errorString().toStdString());
    }
    TrafficMap out;
    const QJsonObject root = document.object();
    if (warming) {
        *warming = document.isObject() && root.value(QStringLiteral("warming")) == QJsonValue(true);
    }
    const QJsonArray aircraft = root.value(QStringLiteral("aircraft")).toArray();
    for (const QJsonValue& entry : aircraft) {
        if (!entry.isObject()) {
            continue;
        }
        const QJsonObject a = entry.toObject();
        const std::optional<QString> address = textField(a.value(QStringLiteral("icao_address")));
        if (!address || address->trimmed().isEmpty()) {
            continue;
        }
        const auto lat = numberField(a.value(QStringLiteral("latitude")));
        const auto lon = numberField(a.value(QStringLiteral("longitude")));
        // A position outside the globe is no position.
        if (!lat || !lon || std::abs(*lat) > 90.0 || std::abs(*lon) > 180.0) {
            continue;
        }
        Traffic t;
        // One spelling for each address, so "a1b2c3 " and "A1B2C3" name the same aircraft.
        t.icaoAddress = address->trimmed().toUpper();
        t.position = LatLng{*lat, *lon};
        // Missing numbers become 0 here and below, so a reader can't tell an absent altitude from
        // one of 0 feet.
        t.altitude = numberField(a.value(QStringLiteral("altitude_ft"))).value_or(0.0);
        t.groundSpeed = numberField(a.value(QStringLiteral("ground_speed_kts"))).value_or(0.0);
        t.track = numberField(a.value(QStringLiteral("track_degrees"))).value_or(0.0);
        t.verticalRate = numberField(a.value(QStringLiteral("vertical_speed_fpm"))).value_or(0.0);
        // Only the JSON value true counts; the text "true" or the number 1 leaves the aircraft
        // airborne.
        t.onGround = a.value(QStringLiteral("on_ground")) == QJsonValue(true);
        if (const auto callsign = textField(a.value(QStringLiteral("callsign")))) {
            const QString trimmed = callsign->trimmed();
            if (!trimmed.isEmpty()) {
                t.callsign = trimmed;
            }
        }
        t.lastUpdate = now;
        out.put(t);
    }
    return out;
}

// bypassMinInterval is set for the early requests, which would otherwise often fall within the
// minimum spacing and be skipped.
QCoro::Task<void> OpenSkyService::fetchTraffic(bool bypassMinInterval)
{
    if (!m_running || m_disposed || !m_center) {
        co_return;
    }
    const qint64 now = m_clock.nowMs();
    if (!bypassMinInterval && m_lastRequestMs && now - *m_lastRequestMs < kMinRequestSpacingMs) {
        co_return;
    }
    // Noted before the first wait, so calls made meanwhile already see this request. Failed
    // requests count towards the spacing as well.
    m_lastRequestMs = now;
    m_lastRequestCenter = m_center;
    const LatLng center = *m_center;
    const double radius = std::clamp(m_radiusNm, kMinRadiusNm, kMaxRadiusNm);

    // The coroutine can outlive the service; this pointer turns null when the service is
    // destroyed.
    QPointer<OpenSkyService> self(this);
    Clock* clock = &m_clock;
    ++m_inFlight;
    // Lowers the count on every way out, including early returns and exceptions, unless the
    // service is already gone.
    struct InFlight {
        QPointer<OpenSkyService> service;
        ~InFlight()
        {
            if (service) {
                --service->m_inFlight;
            }
        }
    } inFlight{self};

    QUrl url(m_apiHost + QStringLiteral("/api/v1/traffic"));
    QUrlQuery query;
    // Twelve digits instead of the default six, which would cut -122.419416 to -122.419.
    query.addQueryItem(QStringLiteral("lat"), QString::number(center.latitude, 'g', 12));
    query.addQueryItem(QStringLiteral("lon"), QString::number(center.longitude, 'g', 12));
    query.addQueryItem(QStringLiteral("radius_nm"), QString::number(radius, 'g', 12));
    url.setQuery(query);
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");

    try {
        auto asking = m_tokens->getHeaders();
        const QMap<QByteArray, QByteArray> headers = co_await std::move(asking);
        // The order matters: m_disposed is a member, so it may be read only once self has shown
        // that the object still exists.
        if (!self || m_disposed) {
            co_return;
        }
        for (auto it = headers.begin(); it != headers.end(); ++it) {
            request.setRawHeader(it.key(), it.value());
        }
        auto sending = sendHttpRequest(*m_network, *clock, kOpenSkyGet, request, QByteArray(), kConnectTimeoutMs + kReceiveTimeoutMs,
                                       kConnectTimeoutMs);
        const HttpResponse response = co_await std::move(sending);
        if (!self || m_disposed) {
            co_return;
        }
        if (response.status < 200 || response.status > 299) {
            noteFailure(failureTextFor(response.status, QStringLiteral("HTTP status %1").arg(response.status)));
            co_return;
        }
        // The failure count is left as it is, so a failure before and another after such an answer
        // still count as two in a row.
        if (response.status != 200 || response.body.isEmpty()) {
            co_return; // nothing to read: neither a picture nor a failure
        }
        bool warming = false;
        // Parsed before the count is reset, so an unreadable body adds to the failures instead of
        // clearing them.
        const TrafficMap parsed = parseResponse(response.body, m_clock.now(), &warming);
        m_failures = 0;
        // Asks again early when the service is warming up or a picture has just gone empty. An
        // empty answer after an empty picture waits for the next poll.
        if (parsed.isEmpty() && (warming || !m_lastPublished.isEmpty())) {
            scheduleFastFollow();
        }
        // With five aircraft shown, the first empty answer publishes the five again and the second
        // publishes the empty map. An answer with aircraft in between clears the mark, so the next
        // gap is bridged again.
        if (parsed.isEmpty() && !m_lastPublished.isEmpty() && !m_heldBack) {
            // One empty answer after a picture is taken for a gap in the service's coverage.
            m_heldBack = true;
            publish(m_lastPublished);
        } else {
            m_lastPublished = parsed;
            m_heldBack = false;
            publish(parsed);
        }
    } catch (const NetworkException& e) {
        // The exception may arrive after a wait, so the same check is needed before touching any
        // member.
        if (self && !m_disposed) {
            noteFailure(failureTextFor(0, e.message()));
        }
    } catch (const TimeoutException& e) {
        if (self && !m_disposed) {
            noteFailure(failureTextFor(0, QStringLiteral("no answer within %1 ms").arg(e.limitMs())));
        }
    } catch (const std::exception& e) {
        if (self && !m_disposed) {
            // Follows the same rule as noteFailure() with its own wording; an unreadable body ends
            // up here.
            ++m_failures;
            if (m_failures >= 2) {
                Q_EMIT errorStream(QStringLiteral("Error fetching traffic: ") + QString::fromUtf8(e.what()));
            }
        }
    }
}

// Every further failure is reported too, until a parsed answer or stop() sets the count back to 0.
void OpenSkyService::noteFailure(const QString& text)
{
    ++m_failures;
    // The first failure after a success is often a blip; the second in a row is reported.
    if (m_failures >= 2 && !m_disposed) {
        Q_EMIT errorStream(text);
    }
}

void OpenSkyService::publish(const TrafficMap& traffic)
{
    if (!m_disposed) {
        Q_EMIT trafficStream(traffic);
    }
}

} // namespace qm
