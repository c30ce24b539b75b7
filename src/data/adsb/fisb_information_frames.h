#pragma once

#include <QByteArrayView>

namespace qm {

// Walks the information frames of a FIS-B uplink payload as the receiver passes it on: 3 bytes of
// time of reception and the 8-byte uplink header (both skipped), then frames back to back, each
// a 2-byte header (9-bit length, 4-bit type) and its data.
class FisbInformationFrames {
public:
    static constexpr qsizetype kFirstFrameOffset = 11;

    // Calls visit(frameData) for every frame of type 0 (an APDU), in order, while visit returns
    // true. A zero length or a frame running past the payload ends the walk.
    template <typename Visit>
    static void forEachApdu(QByteArrayView payload, Visit&& visit)
    {
        if (payload.size() <= kFirstFrameOffset) {
            return;
        }
        const auto* p = reinterpret_cast<const unsigned char*>(payload.data());
        qsizetype offset = kFirstFrameOffset;
        while (offset + 2 <= payload.size()) {
            const qsizetype length = (qsizetype{p[offset]} << 1) | (p[offset + 1] >> 7);
            const int type = p[offset + 1] & 0x0F;
            if (length == 0 || offset + 2 + length > payload.size()) {
                return;
            }
            if (type == 0 && !visit(payload.sliced(offset + 2, length))) {
                return;
            }
            offset += 2 + length;
        }
    }
};

} // namespace qm
