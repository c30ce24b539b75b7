#pragma once

#include "domain/waypoints/shared_waypoint.h"

#include <QString>

#include <optional>
#include <vector>

namespace qm {

// Share tokens: "QM1", ".", the base64url of a JSON payload without padding, ".", and the
// CRC-32 of the payload bytes as 8 lower-case hex digits. They survive being pasted into any
// message; decode finds one anywhere in a text or link and classifies every failure.
class ShareEnvelope {
public:
    ShareEnvelope() = delete;

    static constexpr int maxWaypoints = 50;
    // Decoding refuses a longer token as corrupted, and a waypoint whose note is longer (in
    // UTF-8 bytes) as invalid data. The encoder cuts a longer note to fit, so 50 waypoints with
    // the longest notes stay far below the token bound.
    static constexpr qsizetype maxTokenChars = 256 * 1024;
    static constexpr qsizetype maxNoteBytes = 4096;

    // A token of type "wpt". Throws std::invalid_argument for a coordinate that is not finite.
    static QString encodeWaypoint(const SharedWaypoint& waypoint);
    // A token of type "wpts"; throws std::invalid_argument("waypoints must contain 1..50
    // entries") for an empty list or one of more than 50.
    static QString encodeWaypoints(const std::vector<SharedWaypoint>& waypoints);

    // Never fails on bad input: every problem is a ShareDecodeError.
    static ShareDecodeResult decode(const QString& text);
    // The leftmost token in the text.
    static std::optional<QString> extractToken(const QString& text);

    // The share message: the caption, a line feed, the share link "<base>/s#<token>".
    static QString shareText(const QString& token, const QString& caption);
    static QString shareText(const QString& token, const QString& caption, const QString& linkBase);

    // The IEEE 802.3 CRC-32 (as zlib and PNG compute it) as 8 lower-case hex digits.
    static QString crc32Hex(const QByteArray& bytes);
};

} // namespace qm
