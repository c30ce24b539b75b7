#pragma once

#include "data/adsb/gdl90_connection_state.h"
#include "domain/adsb/traffic_map.h"
#include "domain/adsb/traffic_source.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace qm {

// The traffic picture and where it comes from.
struct TrafficState {
    TrafficMap traffic;
    Gdl90ConnectionState connectionState = Gdl90ConnectionState::disconnected;
    std::optional<TrafficSource> activeSource = std::nullopt;
    bool autoMode = false;
    bool internetFallback = true;
    bool receiverGpsValid = false;
    std::optional<QString> receiverAddress = std::nullopt;
    // The last receiver heartbeat, receiver traffic report or internet answer.
    std::optional<QDateTime> lastHeartbeat = std::nullopt;
    std::optional<QString> errorMessage = std::nullopt;
    // The time targets are dead-reckoned to for display; absent means "now" at each reading.
    std::optional<QDateTime> interpolationTime = std::nullopt;

    // Targets whose last report is at most 30 whole seconds old.
    int activeTargetCount(const QDateTime& now) const;
    // The active targets in map order, each moved to the interpolation time (now when absent).
    std::vector<Traffic> interpolatedActiveTraffic(const QDateTime& now) const;
    // The map's status bar label: "Internet 12T", "No ADS-B", "Connecting...", "ADS-B 3T",
    // "ADS-B Error".
    QString statusText(const QDateTime& now) const;

    struct Changes {
        std::optional<TrafficMap> traffic = std::nullopt;
        std::optional<Gdl90ConnectionState> connectionState = std::nullopt;
        std::optional<TrafficSource> activeSource = std::nullopt;
        std::optional<bool> autoMode = std::nullopt;
        std::optional<bool> internetFallback = std::nullopt;
        std::optional<bool> receiverGpsValid = std::nullopt;
        std::optional<QString> receiverAddress = std::nullopt;
        std::optional<QDateTime> lastHeartbeat = std::nullopt;
        std::optional<QString> errorMessage = std::nullopt;
        std::optional<QDateTime> interpolationTime = std::nullopt;
        // These win over a value given for the same field.
        bool clearSource = false;
        bool clearReceiverAddress = false;
        bool clearError = false;
    };
    TrafficState copyWith(Changes changes) const;

    bool operator==(const TrafficState&) const = default;
};

} // namespace qm
