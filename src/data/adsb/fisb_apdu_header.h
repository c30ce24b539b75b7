#pragma once

#include <QByteArrayView>

#include <optional>

namespace qm {

// The first bits of a FIS-B APDU that both the text and the radar decoders read.
struct FisbApduHeader {
    int productId = 0;      // 11 bits: byte 0 bits 4-0, byte 1 bits 7-2
    bool segmented = false; // byte 1 bit 1
    int timeOption = 0;     // 2 bits: byte 1 bit 0, byte 2 bit 7

    // Nothing for fewer than 4 bytes.
    static std::optional<FisbApduHeader> read(QByteArrayView apdu)
    {
        if (apdu.size() < 4) {
            return std::nullopt;
        }
        const auto* p = reinterpret_cast<const unsigned char*>(apdu.data());
        FisbApduHeader h;
        h.productId = ((p[0] & 0x1F) << 6) | (p[1] >> 2);
        h.segmented = (p[1] & 0x02) != 0;
        h.timeOption = ((p[1] & 0x01) << 1) | (p[2] >> 7);
        return h;
    }
};

} // namespace qm
