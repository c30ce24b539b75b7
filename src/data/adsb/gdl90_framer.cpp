#include "data/adsb/gdl90_framer.h"

#include "data/adsb/gdl90_crc.h"
#include "data/adsb/gdl90_decoder.h"

namespace qm {

namespace {
void appendStuffed(QByteArray& out, std::uint8_t byte)
{
    if (byte == Gdl90Decoder::kFlag || byte == Gdl90Decoder::kEscape) {
        out.append(static_cast<char>(Gdl90Decoder::kEscape));
        out.append(static_cast<char>(byte ^ 0x20));
    } else {
        out.append(static_cast<char>(byte));
    }
}
} // namespace

QByteArray Gdl90Framer::frame(std::uint8_t messageId, QByteArrayView data)
{
    QByteArray out;
    appendFrame(out, messageId, data);
    return out;
}

void Gdl90Framer::appendFrame(QByteArray& out, std::uint8_t messageId, QByteArrayView data)
{
    QByteArray message;
    message.reserve(data.size() + 1);
    message.append(static_cast<char>(messageId));
    message.append(data);
    const std::uint16_t crc = Gdl90Crc::compute(message);

    out.reserve(out.size() + 2 * message.size() + 6);
    out.append(static_cast<char>(Gdl90Decoder::kFlag));
    for (char c : message) {
        appendStuffed(out, static_cast<std::uint8_t>(c));
    }
    appendStuffed(out, static_cast<std::uint8_t>(crc & 0xFF));
    appendStuffed(out, static_cast<std::uint8_t>(crc >> 8));
    out.append(static_cast<char>(Gdl90Decoder::kFlag));
}

} // namespace qm
