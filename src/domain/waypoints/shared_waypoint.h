#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace qm {

// A waypoint as a share token carries it. After decoding the name is trimmed, upper case and
// 2 to 8 letters or digits, and the note is never empty or padded.
struct SharedWaypoint {
    QString name;
    double lat = 0.0;
    double lng = 0.0;
    std::optional<QString> note;

    bool operator==(const SharedWaypoint&) const = default;
};

enum class ShareDecodeError {
    notFound,        // no token in the text
    corrupted,       // the token is damaged or incomplete
    unsupportedType, // an intact token of a type this version does not know
    invalidData,     // an intact token of a known type whose data is not valid waypoints
};

// Exactly one of the two is set.
struct ShareDecodeResult {
    std::optional<std::vector<SharedWaypoint>> waypoints;
    std::optional<ShareDecodeError> error;

    static ShareDecodeResult success(std::vector<SharedWaypoint> list) { return {std::move(list), std::nullopt}; }
    static ShareDecodeResult failure(ShareDecodeError reason) { return {std::nullopt, reason}; }

    bool operator==(const ShareDecodeResult&) const = default;
};

} // namespace qm
