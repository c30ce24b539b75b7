#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace qm {

// Builds GDL 90 frames the way a receiver sends them: flag, message id and data with the check
// sequence appended (least significant byte first), 0x7D and 0x7E escaped, flag. The inverse of
// Gdl90Decoder's framing, kept beside it so the two can't drift apart.
class Gdl90Framer {
public:
    static QByteArray frame(std::uint8_t messageId, QByteArrayView data);
    static void appendFrame(QByteArray& out, std::uint8_t messageId, QByteArrayView data);
};

} // namespace qm
