#pragma once

#include "flight/route_point.h"

#include <QByteArray>
#include <QTime>

#include <cstdint>
#include <vector>

namespace qm::receiver {

// The time an APDU's product is for: hours and minutes of the day (the broadcast's time option 0).
struct ApduTime {
    int hour = 0;
    int minute = 0;
    static ApduTime of(const QTime& utc) { return {utc.hour(), utc.minute()}; }
};

// Packs FIS-B application data the way a ground station broadcasts it: APDUs (product id, time,
// and for a product file too long for one frame its segments), information frames around them,
// and 432-byte UAT uplink payloads (the station's position and slot, then the frames, zero
// filled) as a receiver passes them on in GDL 90 message 7, after 3 bytes of time of reception.
class UplinkWriter {
public:
    static constexpr int kUplinkPayloadBytes = 432;
    static constexpr int kUplinkHeaderBytes = 8;
    static constexpr int kApplicationBytes = kUplinkPayloadBytes - kUplinkHeaderBytes; // 424
    static constexpr int kFrameHeaderBytes = 2;
    static constexpr int kMaxApduBytes = kApplicationBytes - kFrameHeaderBytes;        // 422
    static constexpr int kApduHeaderBytes = 4;          // time option 0, not segmented
    static constexpr int kSegmentedApduHeaderBytes = 7; // with file id, file length, APDU number

    // One APDU of a product that fits in a frame.
    static QByteArray apdu(int productId, ApduTime time, const QByteArray& data);
    // A product file as the APDUs that carry it: one when it fits, else segments of whole
    // 3-byte groups (so that each segment's text reads on its own), numbered from 1, each naming
    // the file id and the count of segments. fileId: 10 bits, unique among the files on the air.
    static std::vector<QByteArray> productApdus(int productId, ApduTime time, const QByteArray& data, int fileId);

    struct Station {
        LatLng position;
        int slot = 0;      // 0..31
        int tisbSiteId = 0; // 0..15
    };
    // Packs APDUs into as few uplink payloads as they fit, in order.
    static std::vector<QByteArray> uplinks(const std::vector<QByteArray>& apdus, const Station& station);
    // The GDL 90 uplink message's payload: time of reception (unknown) and the uplink.
    static QByteArray uplinkMessage(const QByteArray& uplinkPayload);
};

} // namespace qm::receiver
