#pragma once

#include <QDateTime>

namespace qm {

// The receiver's once-a-second status message.
struct Gdl90Heartbeat {
    bool gpsValid = false;  // the receiver has a valid GPS position
    QDateTime receivedAt;   // local clock at decoding; the receiver's own time stamp is not used for it
    bool utcOk = false;     // the receiver's time stamp is synchronised to UTC
    int timestampSeconds = 0;  // the receiver's time stamp, seconds since 0000Z (0-131071)
    int uplinkCount = 0;       // uplink messages received in the previous second (0-31)
    int basicLongCount = 0;    // basic and long reports received in the previous second (0-1023)

    bool operator==(const Gdl90Heartbeat&) const = default;
};

} // namespace qm

#include <QMetaType>
Q_DECLARE_METATYPE(qm::Gdl90Heartbeat)
