/*
 * Turns receiver signals, internet answers, timer ticks and the map's requests into events whose
 * handlers update one TrafficState. A start event drops the old subscriptions, stops both
 * services, restarts the timers and then brings up the chosen source. In automatic mode the link
 * changes decide which source is shown: a connected receiver stops the internet service, and a
 * lost one brings it back when it is allowed and the machine is online. The active source in the
 * state is what the handlers check before they touch the internet service or use its answers.
 */
#include "presentation/adsb/traffic_bloc.h"

#include "core/log/app_logger.h"
#include "data/adsb/gdl90_service.h"
#include "data/adsb/open_sky_service.h"

#include <QMetaObject>

namespace qm {

TrafficBloc::TrafficBloc(Gdl90Service& receiver, OpenSkyService& internet, Clock& clock, std::function<bool()> isOnline,
                         QObject* parent)
    : Bloc(TrafficState{}, clock, parent), m_receiver(&receiver), m_internet(&internet), m_isOnline(std::move(isOnline))
{
    on<StartAutoTraffic>([this](StartAutoTraffic e) { onStartAuto(e); });
    on<StartTrafficTracking>([this](StartTrafficTracking e) { onStartTracking(e); });
    on<StopTrafficTracking>([this](StopTrafficTracking) { onStop(); });
    on<UpdateTrafficCenter>([this](UpdateTrafficCenter e) { onUpdateCenter(e); });
    on<ProbeReceiver>([this](ProbeReceiver e) { onProbe(e); });
    on<TrafficUpdated>([this](TrafficUpdated e) { onTrafficUpdated(e); });
    on<ClearStaleTraffic>([this](ClearStaleTraffic) { onClearStale(); });
    on<TrafficConnectionChanged>([this](TrafficConnectionChanged e) { onConnectionChanged(e); });
    on<HeartbeatReceived>([this](HeartbeatReceived e) { onHeartbeat(e); });
    on<OpenSkyTrafficReceived>([this](OpenSkyTrafficReceived e) { onOpenSkyTraffic(e); });
    on<InterpolationTick>([this](InterpolationTick e) { onInterpolationTick(e); });
    on<OwnshipAddressLearned>([this](OwnshipAddressLearned e) { onOwnshipAddress(e); });

    // The own aircraft is never traffic, whichever source is shown.
    subscribe(m_receiver, &Gdl90Service::ownshipAddressChanged, [this](const QString& address) { add(OwnshipAddressLearned{address}); });
}

TrafficBloc::~TrafficBloc()
{
    cancelAllSubscriptions();
}

// The timers and subscriptions go first, so neither can add an event while the holder closes and
// the two services are disposed. A second call returns at once and doesn't dispose them again.
void TrafficBloc::close()
{
    if (isClosed()) {
        return;
    }
    cancelRetryTimer();
    cancelAllSubscriptions();
    cancelPeriodicTimers();
    Bloc::close();
    m_internet->dispose();
    m_receiver->dispose();
}

void TrafficBloc::appResumed()
{
    if (!isClosed()) {
        add(ProbeReceiver{true});
    }
}

// Asked afresh at each start and each lost link, so the answer follows the network. An absent
// m_isOnline must be tested before the call, because calling an empty std::function throws.
bool TrafficBloc::useInternet() const
{
    return m_internetFallback && (!m_isOnline || m_isOnline());
}

// While the receiver has told no address, nothing counts as the own aircraft. A target let in that
// way is taken out later by onOwnshipAddress.
bool TrafficBloc::isOwnship(const QString& icaoAddress) const
{
    const std::optional<QString>& own = m_receiver->ownshipAddress();
    return own && *own == icaoAddress;
}

void TrafficBloc::subscribeReceiver()
{
    // Copied into the link handler below, so a queued change can tell which subscription it came
    // from. If it was queued under 3 and a cancel has since raised the counter to 4, the change is
    // dropped.
    const quint64 generation = m_receiverGeneration;
    m_receiverConnections.push_back(
        QObject::connect(m_receiver, &Gdl90Service::trafficStream, this, [this](const Traffic& t) { add(TrafficUpdated{t}); }));
    // Link changes are handled after the step that caused them, as a stream's events are: a
    // connect that fails at once must not be overtaken by the "connecting" the starting step
    // shows after it.
    m_receiverConnections.push_back(QObject::connect(m_receiver, &Gdl90Service::connectionStateStream, this,
                                                     [this, generation](Gdl90ConnectionState s) {
                                                         // The start handlers show "connecting" themselves. A
                                                         // retry in the background therefore leaves the state
                                                         // as it was until the link is up or has failed.
                                                         if (s == Gdl90ConnectionState::connecting) {
                                                             return;
                                                         }
                                                         TrafficConnectionChanged change{s == Gdl90ConnectionState::connected, std::nullopt};
                                                         // The error text is read now, while it belongs to
                                                         // this signal, not when the queued call runs. Its
                                                         // presence is also what makes onConnectionChanged
                                                         // choose error over disconnected.
                                                         if (s == Gdl90ConnectionState::error) {
                                                             change.error = m_receiver->lastError();
                                                         }
                                                         QMetaObject::invokeMethod(
                                                             this,
                                                             [this, generation, change] {
                                                                 if (generation == m_receiverGeneration) {
                                                                     add(change);
                                                                 }
                                                             },
                                                             Qt::QueuedConnection);
                                                     }));
    m_receiverConnections.push_back(
        QObject::connect(m_receiver, &Gdl90Service::heartbeatStream, this, [this](const Gdl90Heartbeat& hb) {
            add(HeartbeatReceived{hb.gpsValid, hb.receivedAt, m_receiver->lastSourceAddress()});
        }));
}

void TrafficBloc::subscribeInternet()
{
    // A lost receiver link calls this again while the connections may still stand; a second set
    // would deliver each answer twice.
    if (!m_internetConnections.empty()) {
        return;
    }
    m_internetConnections.push_back(QObject::connect(m_internet, &OpenSkyService::trafficStream, this,
                                                     [this](const TrafficMap& traffic) { add(OpenSkyTrafficReceived{traffic}); }));
    // Errors are logged and leave the state alone. If answers stay away, the sweep in onClearStale
    // empties the picture.
    m_internetConnections.push_back(QObject::connect(m_internet, &OpenSkyService::errorStream, this, [](const QString& error) {
        AppLogger::debug(QStringLiteral("TrafficBloc"), QStringLiteral("OpenSky error: ") + error);
    }));
}

// Covers the receiver and internet connections kept in the two lists. The constructor's ownship
// subscription is in neither list, so a change of source doesn't end it.
void TrafficBloc::cancelAllSubscriptions()
{
    for (const auto& c : m_receiverConnections) {
        QObject::disconnect(c);
    }
    m_receiverConnections.clear();
    // Disconnecting can't recall a link change that is already queued; the new number makes the
    // queued call ignore it.
    ++m_receiverGeneration;
    for (const auto& c : m_internetConnections) {
        QObject::disconnect(c);
    }
    m_internetConnections.clear();
}

// Cancels first, since overwriting the ids would leave the old timers running with no way to stop
// them.
void TrafficBloc::restartPeriodicTimers()
{
    cancelPeriodicTimers();
    m_staleTimer = every(kStaleSweepMs, [this] { add(ClearStaleTraffic{}); });
    m_tickTimer = every(kInterpolationTickMs, [this] { add(InterpolationTick{clock().now()}); });
}

void TrafficBloc::cancelPeriodicTimers()
{
    if (m_staleTimer) {
        cancelTimer(*m_staleTimer);
        m_staleTimer.reset();
    }
    if (m_tickTimer) {
        cancelTimer(*m_tickTimer);
        m_tickTimer.reset();
    }
}

void TrafficBloc::cancelRetryTimer()
{
    if (m_retryTimer) {
        cancelTimer(*m_retryTimer);
        m_retryTimer.reset();
    }
}

void TrafficBloc::onStartAuto(const StartAutoTraffic& event)
{
    // These fields outlive the event: later probes and lost links read them to decide whether to
    // retry, whether the internet may fill in and where it starts.
    m_autoMode = true;
    m_internetFallback = event.internetFallback;
    m_lastCenter = event.center;
    // Forgets a port chosen in manual mode, which the later probes would otherwise pass to the
    // receiver.
    m_port.reset();

    // Subscriptions are cut before the services stop, so the signals of the old link's shutdown
    // can't be taken for news about the new one.
    cancelAllSubscriptions();
    m_receiver->disconnectReceiver();
    m_internet->stop();
    restartPeriodicTimers();

    subscribeReceiver();
    m_receiver->connectReceiver(); // a failure comes back as an error state
    const bool internet = useInternet();
    if (internet) {
        subscribeInternet();
        m_internet->start(m_lastCenter);
    }
    cancelRetryTimer();
    m_retryTimer = every(kReceiverRetryMs, [this] { add(ProbeReceiver{false}); });

    TrafficState::Changes changes;
    changes.autoMode = true;
    changes.internetFallback = event.internetFallback;
    changes.connectionState = Gdl90ConnectionState::connecting;
    changes.clearError = true;
    // With the internet shown first, a later receiver connection goes through the take-over in
    // onConnectionChanged. With the receiver as source from the start, the connection only updates
    // the link state.
    if (internet) {
        changes.activeSource = TrafficSource::openSky;
    } else {
        changes.activeSource = TrafficSource::gdl90;
    }
    emit(state().copyWith(std::move(changes)));
}

void TrafficBloc::onStartTracking(const StartTrafficTracking& event)
{
    m_autoMode = false;
    cancelRetryTimer();
    // Kept so that a probe after the application resumes tries the same port.
    m_port = event.port;

    cancelAllSubscriptions();
    m_receiver->disconnectReceiver();
    m_internet->stop();
    restartPeriodicTimers();

    if (event.source == TrafficSource::openSky) {
        subscribeInternet();
        // No centre yet: the map's next UpdateTrafficCenter gives one.
        m_internet->start(std::nullopt);
        emit(state().copyWith({.activeSource = TrafficSource::openSky, .autoMode = false, .clearError = true}));
        return;
    }
    subscribeReceiver();
    // Shown before the connection attempt, so that the error of an attempt that fails at once
    // replaces "connecting" and isn't hidden by it.
    emit(state().copyWith({.connectionState = Gdl90ConnectionState::connecting,
                           .activeSource = TrafficSource::gdl90,
                           .autoMode = false,
                           .clearError = true}));
    if (!m_receiver->connectReceiver(m_port)) {
        emit(state().copyWith({.connectionState = Gdl90ConnectionState::error,
                               .errorMessage = m_receiver->lastError().value_or(QStringLiteral("Failed to connect"))}));
    }
}

// Clearing the source as well as the mode makes onProbe refuse, so a resumed application doesn't
// reopen the receiver after a stop.
void TrafficBloc::onStop()
{
    m_autoMode = false;
    cancelRetryTimer();
    cancelAllSubscriptions();
    cancelPeriodicTimers();
    m_internet->stop();
    m_receiver->disconnectReceiver();
    emit(state().copyWith({.traffic = TrafficMap(),
                           .connectionState = Gdl90ConnectionState::disconnected,
                           .autoMode = false,
                           .clearSource = true,
                           .clearReceiverAddress = true,
                           .clearError = true}));
}

void TrafficBloc::onUpdateCenter(const UpdateTrafficCenter& event)
{
    // Remembered even while the receiver is the source, so the internet service can start at the
    // current place when the receiver is lost.
    m_lastCenter = event.center;
    if (state().activeSource != TrafficSource::openSky) {
        return;
    }
    const LatLngBounds& b = event.bounds;
    const LatLng boxCentre{(b.north + b.south) / 2.0, (b.east + b.west) / 2.0};
    // A box across the 180° meridian can have an east edge above 180. With west 170 and east 190,
    // the box centre is 180 and the corner's longitude becomes 190 - 360 = -170.
    double east = b.east;
    while (east > 180.0) {
        east -= 360.0;
    }
    const double radius = OpenSkyService::radiusNmForViewport(boxCentre, LatLng{b.north, east});
    if (!m_internet->isRunning()) {
        m_internet->start(event.center);
    }
    m_internet->updateCenter(event.center, radius);
}

void TrafficBloc::onTrafficUpdated(const TrafficUpdated& event)
{
    if (isOwnship(event.traffic.icaoAddress)) {
        return;
    }
    TrafficMap traffic = state().traffic;
    traffic.put(event.traffic);
    // A traffic report counts as a sign of life, just as a heartbeat does, so it stamps
    // lastHeartbeat too.
    emit(state().copyWith({.traffic = std::move(traffic), .lastHeartbeat = clock().now()}));
}

// The limit depends on the source. Receiver targets, or those left with no source, go one by one:
// a report 30 s old stays and one 31 s old goes. The internet picture goes as a whole, 90 s after
// the last sign of life. Both paths emit only when something is removed, so an idle sweep causes
// no redraw.
void TrafficBloc::onClearStale()
{
    const QDateTime now = clock().now();
    if (state().activeSource != TrafficSource::openSky) {
        TrafficMap traffic = state().traffic;
        const qsizetype removed =
            traffic.removeIf([&now](const Traffic& t) { return t.lastUpdate.secsTo(now) > kReceiverStaleSeconds; });
        if (removed > 0) {
            emit(state().copyWith({.traffic = std::move(traffic)}));
        }
        return;
    }
    if (state().lastHeartbeat && state().lastHeartbeat->secsTo(now) > kInternetSilenceSeconds && !state().traffic.isEmpty()) {
        emit(state().copyWith({.traffic = TrafficMap()})); // the internet service stopped answering
    }
}

void TrafficBloc::onConnectionChanged(const TrafficConnectionChanged& event)
{
    const TrafficState& s = state();
    if (event.connected) {
        // In manual mode, or with the receiver already shown, the targets in the state are kept
        // and only the link state and error change.
        if (!m_autoMode || s.activeSource == TrafficSource::gdl90) {
            TrafficState::Changes changes;
            changes.connectionState = Gdl90ConnectionState::connected;
            changes.clearError = true;
            if (m_autoMode) {
                changes.activeSource = TrafficSource::gdl90;
            }
            emit(s.copyWith(std::move(changes)));
            return;
        }
        // The receiver takes over from the internet.
        m_internet->stop();
        emit(s.copyWith({.traffic = TrafficMap(),
                         .connectionState = Gdl90ConnectionState::connected,
                         .activeSource = TrafficSource::gdl90,
                         .clearError = true}));
        return;
    }
    const Gdl90ConnectionState next = event.error ? Gdl90ConnectionState::error : Gdl90ConnectionState::disconnected;
    // The receiver's targets are dropped at once, because the source changes to the internet or to
    // none. The service starts at the last centre the map gave.
    if (m_autoMode) {
        const bool internet = useInternet();
        if (internet) {
            subscribeInternet();
            m_internet->start(m_lastCenter);
        }
        TrafficState::Changes changes;
        changes.traffic = TrafficMap();
        changes.connectionState = next;
        changes.errorMessage = event.error;
        changes.clearReceiverAddress = true;
        if (internet) {
            changes.activeSource = TrafficSource::openSky;
        } else {
            changes.clearSource = true;
        }
        emit(s.copyWith(std::move(changes)));
        return;
    }
    // Manual mode keeps its source and targets. The targets then age out in onClearStale, and a
    // forced probe is still accepted.
    emit(s.copyWith({.connectionState = next, .errorMessage = event.error, .clearReceiverAddress = true}));
}

void TrafficBloc::onHeartbeat(const HeartbeatReceived& event)
{
    emit(state().copyWith({.receiverGpsValid = event.gpsValid, .receiverAddress = event.receiverAddress, .lastHeartbeat = event.time}));
}

void TrafficBloc::onOpenSkyTraffic(const OpenSkyTrafficReceived& event)
{
    // An answer can arrive after the receiver took over; merging it would mix the two pictures.
    if (state().activeSource != TrafficSource::openSky) {
        return;
    }
    const QDateTime now = clock().now();
    // An empty answer means no traffic in the area and clears the picture now, without the 60 s
    // grace given to single missing targets.
    if (event.traffic.isEmpty()) {
        emit(state().copyWith({.traffic = TrafficMap(), .lastHeartbeat = now}));
        return;
    }
    TrafficMap traffic = state().traffic;
    for (const Traffic& t : event.traffic.values()) {
        if (!isOwnship(t.icaoAddress)) {
            traffic.put(t);
        }
    }
    const TrafficMap& received = event.traffic;
    // Only targets missing from this answer are judged by age: one last updated 45 s ago stays,
    // one at 61 s goes. This keeps an aircraft from flickering when a single answer omits it.
    traffic.removeIf([&](const Traffic& t) {
        return !received.contains(t.icaoAddress) && t.lastUpdate.secsTo(now) > kInternetMissingSeconds;
    });
    emit(state().copyWith({.traffic = std::move(traffic), .lastHeartbeat = now}));
}

void TrafficBloc::onInterpolationTick(const InterpolationTick& event)
{
    // Without targets there is nothing to move, and emitting would make listeners work ten times a
    // second for nothing.
    if (!state().traffic.isEmpty()) {
        emit(state().copyWith({.interpolationTime = event.time}));
    }
}

void TrafficBloc::onProbe(const ProbeReceiver& event)
{
    // Automatic mode accepts both kinds of probe. Manual mode accepts only a forced one, and only
    // with the receiver as source, so the internet choice never opens the receiver.
    const bool eligible = m_autoMode || state().activeSource == TrafficSource::gdl90;
    if (!eligible || !(event.force || m_autoMode)) {
        return;
    }
    if (m_receiver->connectionState() != Gdl90ConnectionState::connected) {
        m_receiver->connectReceiver(m_port);
    }
}

void TrafficBloc::onOwnshipAddress(const OwnshipAddressLearned& event)
{
    // Reports that came before the address was known may have put the own aircraft on the map;
    // later ones are stopped by isOwnship.
    TrafficMap traffic = state().traffic;
    if (traffic.remove(event.address)) {
        emit(state().copyWith({.traffic = std::move(traffic)}));
    }
}

} // namespace qm
