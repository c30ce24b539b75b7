#pragma once

#include "core/utils/clock.h"
#include "core/utils/lat_lng.h"
#include "domain/adsb/traffic_map.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace qm {

class AuthenticatedHttpClient;

// Internet traffic: asks the app's weather API ("/api/v1/traffic") for the aircraft around a
// centre and publishes each answer as a TrafficMap. While running it asks at start, every 15 s,
// and once 4 s after an empty or "warming" answer or a move of the centre by 0.25 degrees or
// more; never twice within 10 s except for those follow-ups. One empty answer after a picture is
// held back (the service misses aircraft now and then); the second in a row goes through. Errors
// are published from the second failure in a row. Timers run on the given Clock.
class OpenSkyService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kPollIntervalMs = 15'000;
    static constexpr qint64 kMinRequestSpacingMs = 10'000;
    static constexpr qint64 kFastFollowMs = 4'000;
    static constexpr qint64 kConnectTimeoutMs = 8'000;
    static constexpr qint64 kReceiveTimeoutMs = 10'000;
    static constexpr double kStartRadiusNm = 60.0;
    static constexpr double kMinRadiusNm = 50.0;
    static constexpr double kMaxRadiusNm = 250.0;
    static constexpr double kRecentreDegrees = 0.25;

    // apiHost is the weather API's host ("https://api.example.com"); requests go to its
    // "/api/v1/traffic" with the bearer token of tokens.
    OpenSkyService(QString apiHost, AuthenticatedHttpClient& tokens, Clock& clock, QObject* parent = nullptr);
    ~OpenSkyService() override;

    // Starts polling around the centre (none: nothing is asked until updateCenter gives one).
    // On a running service this sets the radius back and asks again, subject to the spacing.
    void start(std::optional<LatLng> center);
    // Stops polling and forgets the last picture; a request under way still completes.
    void stop();
    // Final: stops, and nothing is published after this.
    void dispose();
    // A new map centre and radius (clamped to 50..250 NM); a move of 0.25 degrees or more from
    // the last request's centre asks again 4 s later.
    void updateCenter(LatLng center, double radiusNm);

    bool isRunning() const { return m_running; }
    double radiusNm() const { return m_radiusNm; }
    const std::optional<LatLng>& center() const { return m_center; }
    // Requests sent and not yet answered.
    int requestsInFlight() const { return m_inFlight; }

    // The ellipsoidal distance from the map's centre to its corner, clamped to 50..250 NM.
    static double radiusNmForViewport(LatLng center, LatLng corner);
    // The aircraft of an answer body; a malformed entry is skipped. Throws std::runtime_error
    // when the body is no JSON at all.
    static TrafficMap parseResponse(const QByteArray& body, const QDateTime& now, bool* warming = nullptr);

Q_SIGNALS:
    void trafficStream(const qm::TrafficMap& traffic);
    void errorStream(const QString& error);

private:
    QCoro::Task<void> fetchTraffic(bool bypassMinInterval);
    void scheduleFastFollow();
    void schedulePoll();
    void cancelTimers();
    void noteFailure(const QString& text);
    void publish(const TrafficMap& traffic);

    QString m_apiHost;
    AuthenticatedHttpClient* m_tokens;
    Clock& m_clock;
    std::unique_ptr<QNetworkAccessManager> m_network;

    bool m_running = false;
    bool m_disposed = false;
    std::optional<LatLng> m_center;
    std::optional<LatLng> m_lastRequestCenter;
    std::optional<qint64> m_lastRequestMs;
    double m_radiusNm = kStartRadiusNm;
    int m_failures = 0;
    TrafficMap m_lastPublished;
    bool m_heldBack = false;
    std::optional<Clock::TimerId> m_pollTimer;
    std::optional<Clock::TimerId> m_fastFollowTimer;
    int m_inFlight = 0;
};

} // namespace qm
