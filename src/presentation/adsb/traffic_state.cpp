/*
 * Derives what the map shows from a traffic snapshot and builds the next snapshot. The caller
 * passes in the time, so the count, the label and the drawn targets can be judged at the same
 * moment. Nothing here changes the state it is called on.
 */
#include "presentation/adsb/traffic_state.h"

namespace qm {

// Checks each target's age itself, since the holder's sweep runs only at intervals and may not yet
// have removed a stale one.
int TrafficState::activeTargetCount(const QDateTime& now) const
{
    int count = 0;
    for (const Traffic& t : traffic.values()) {
        if (!t.isStaleAt(now)) {
            ++count;
        }
    }
    return count;
}

std::vector<Traffic> TrafficState::interpolatedActiveTraffic(const QDateTime& now) const
{
    // Two times are at work: staleness is judged at now, while positions are computed for the last
    // tick.
    const QDateTime at = interpolationTime.value_or(now);
    std::vector<Traffic> out;
    out.reserve(static_cast<std::size_t>(traffic.size()));
    for (const Traffic& t : traffic.values()) {
        if (!t.isStaleAt(now)) {
            out.push_back(t.interpolatedAt(at));
        }
    }
    return out;
}

QString TrafficState::statusText(const QDateTime& now) const
{
    if (activeSource == TrafficSource::openSky) {
        return QStringLiteral("Internet %1T").arg(activeTargetCount(now));
    }
    // In automatic mode a failed receiver is an ordinary condition, so it reads "No ADS-B"; "ADS-B
    // Error" is left to manual mode.
    if (autoMode && (connectionState == Gdl90ConnectionState::error || connectionState == Gdl90ConnectionState::disconnected)) {
        return QStringLiteral("No ADS-B");
    }
    switch (connectionState) {
    case Gdl90ConnectionState::disconnected:
        return QStringLiteral("No ADS-B");
    case Gdl90ConnectionState::connecting:
        return QStringLiteral("Connecting...");
    case Gdl90ConnectionState::connected:
        return QStringLiteral("ADS-B %1T").arg(activeTargetCount(now));
    case Gdl90ConnectionState::error:
        break;
    }
    return QStringLiteral("ADS-B Error");
}

// An empty optional means "leave as is", so emptying a field takes its clear flag. The flags are
// applied last for that reason.
TrafficState TrafficState::copyWith(Changes c) const
{
    TrafficState next = *this;
    if (c.traffic) next.traffic = std::move(*c.traffic);
    if (c.connectionState) next.connectionState = *c.connectionState;
    if (c.activeSource) next.activeSource = c.activeSource;
    if (c.autoMode) next.autoMode = *c.autoMode;
    if (c.internetFallback) next.internetFallback = *c.internetFallback;
    if (c.receiverGpsValid) next.receiverGpsValid = *c.receiverGpsValid;
    if (c.receiverAddress) next.receiverAddress = c.receiverAddress;
    if (c.lastHeartbeat) next.lastHeartbeat = c.lastHeartbeat;
    if (c.errorMessage) next.errorMessage = c.errorMessage;
    if (c.interpolationTime) next.interpolationTime = c.interpolationTime;
    if (c.clearSource) next.activeSource.reset();
    if (c.clearReceiverAddress) next.receiverAddress.reset();
    if (c.clearError) next.errorMessage.reset();
    return next;
}

} // namespace qm
