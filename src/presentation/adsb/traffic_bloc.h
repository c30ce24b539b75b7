#pragma once

#include "core/bloc/bloc.h"
#include "presentation/adsb/traffic_event.h"
#include "presentation/adsb/traffic_state.h"

#include <functional>
#include <optional>

namespace qm {

class Gdl90Service;
class OpenSkyService;

// The traffic picture the map draws and where it comes from: the ADS-B receiver or the internet
// traffic service. The ADS-B settings screen picks one source (manual mode); the map starts the
// automatic mode, in which the receiver is always listened for on the default port, the internet
// service fills in while the receiver delivers nothing (when allowed and online), and the
// receiver takes over as soon as it reports. Receiver targets go 30 s after their last report;
// an internet target missing from an answer stays up to 60 s; the internet picture empties 90 s
// after the last answer. Targets are dead-reckoned ten times a second (interpolationTime). The
// receiver is probed again every 60 s in automatic mode and when the application comes back from
// minimised (appResumed). The own aircraft (the receiver's ownship address) is never a target.
//
// One per process, made by the container over its receiver and internet services.
class TrafficBloc : public Bloc<TrafficEvent, TrafficState> {
public:
    static constexpr qint64 kStaleSweepMs = 5'000;
    static constexpr qint64 kInterpolationTickMs = 100;
    static constexpr qint64 kReceiverRetryMs = 60'000;
    static constexpr int kReceiverStaleSeconds = 30;
    static constexpr int kInternetMissingSeconds = 60;
    static constexpr int kInternetSilenceSeconds = 90;

    // isOnline tells whether the machine is online (absent: always).
    TrafficBloc(Gdl90Service& receiver, OpenSkyService& internet, Clock& clock, std::function<bool()> isOnline = {},
                QObject* parent = nullptr);
    ~TrafficBloc() override;

    // The application came back from minimised or suspended: probe the receiver.
    void appResumed();

    // Derived values at the holder's now.
    QString statusText() const { return state().statusText(clock().now()); }
    int activeTargetCount() const { return state().activeTargetCount(clock().now()); }
    std::vector<Traffic> interpolatedActiveTraffic() const { return state().interpolatedActiveTraffic(clock().now()); }

    bool isAutoMode() const { return m_autoMode; }
    bool isReceiverRetryRunning() const { return m_retryTimer.has_value(); }

    void close() override;

private:
    void onStartAuto(const StartAutoTraffic& event);
    void onStartTracking(const StartTrafficTracking& event);
    void onStop();
    void onUpdateCenter(const UpdateTrafficCenter& event);
    void onTrafficUpdated(const TrafficUpdated& event);
    void onClearStale();
    void onConnectionChanged(const TrafficConnectionChanged& event);
    void onHeartbeat(const HeartbeatReceived& event);
    void onOpenSkyTraffic(const OpenSkyTrafficReceived& event);
    void onInterpolationTick(const InterpolationTick& event);
    void onProbe(const ProbeReceiver& event);
    void onOwnshipAddress(const OwnshipAddressLearned& event);

    void subscribeReceiver();
    void subscribeInternet();
    void cancelAllSubscriptions();
    void restartPeriodicTimers();
    void cancelPeriodicTimers();
    void cancelRetryTimer();
    bool useInternet() const;
    // Whether a target is the own aircraft.
    bool isOwnship(const QString& icaoAddress) const;

    Gdl90Service* m_receiver;
    OpenSkyService* m_internet;
    std::function<bool()> m_isOnline;

    bool m_autoMode = false;
    bool m_internetFallback = true;
    std::optional<LatLng> m_lastCenter;
    std::optional<int> m_port;

    std::optional<Clock::TimerId> m_staleTimer;
    std::optional<Clock::TimerId> m_tickTimer;
    std::optional<Clock::TimerId> m_retryTimer;

    std::vector<QMetaObject::Connection> m_receiverConnections;
    std::vector<QMetaObject::Connection> m_internetConnections;
    // Raised whenever the receiver subscriptions are cancelled, so a link change already queued
    // for an old subscription is dropped.
    quint64 m_receiverGeneration = 0;
};

} // namespace qm
