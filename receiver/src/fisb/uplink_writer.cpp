#include "fisb/uplink_writer.h"

#include <cmath>
#include <stdexcept>

namespace qm::receiver {
namespace {

// Writes fields most significant bit first, as every FIS-B header is laid out.
class BitWriter {
public:
    explicit BitWriter(int bytes) : m_bytes(bytes, '\0') {}
    void put(std::uint32_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            if ((value >> i) & 1u)
                m_bytes[m_bit / 8] = char(std::uint8_t(m_bytes[m_bit / 8]) | (0x80u >> (m_bit % 8)));
            ++m_bit;
        }
    }
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
    int m_bit = 0;
};

void putHeader(BitWriter& w, int productId, ApduTime time, bool segmented)
{
    w.put(0, 1); // A flag: no application-specific data
    w.put(0, 1); // G flag: no generic application state
    w.put(0, 1); // P flag: the product id follows directly
    w.put(std::uint32_t(productId) & 0x7FF, 11);
    w.put(segmented ? 1 : 0, 1);
    w.put(0, 2); // time option 0: hours and minutes
    w.put(std::uint32_t(time.hour) & 0x1F, 5);
    w.put(std::uint32_t(time.minute) & 0x3F, 6);
}

// Degrees to the uplink header's binary angle, 24 bits a full circle.
std::uint32_t angle(double degrees, int bits)
{
    const double turns = degrees < 0 ? degrees + 360.0 : degrees;
    return std::uint32_t(std::lround(turns / 360.0 * double(1 << 24))) & ((1u << bits) - 1);
}

} // namespace

QByteArray UplinkWriter::apdu(int productId, ApduTime time, const QByteArray& data)
{
    if (data.size() + kApduHeaderBytes > kMaxApduBytes)
        throw std::length_error("an APDU longer than an information frame");
    BitWriter w(kApduHeaderBytes);
    putHeader(w, productId, time, false);
    return w.bytes() + data;
}

std::vector<QByteArray> UplinkWriter::productApdus(int productId, ApduTime time, const QByteArray& data, int fileId)
{
    if (data.size() + kApduHeaderBytes <= kMaxApduBytes)
        return {apdu(productId, time, data)};
    constexpr int kSegmentBytes = (kMaxApduBytes - kSegmentedApduHeaderBytes) / 3 * 3;
    const int count = int((data.size() + kSegmentBytes - 1) / kSegmentBytes);
    if (count > 511)
        throw std::length_error("a product file longer than 511 segments");
    std::vector<QByteArray> out;
    for (int i = 0; i < count; ++i) {
        BitWriter w(kSegmentedApduHeaderBytes);
        putHeader(w, productId, time, true);
        w.put(std::uint32_t(fileId) & 0x3FF, 10);
        w.put(std::uint32_t(count), 9);
        w.put(std::uint32_t(i + 1), 9);
        out.push_back(w.bytes() + data.mid(qsizetype(i) * kSegmentBytes, kSegmentBytes));
    }
    return out;
}

std::vector<QByteArray> UplinkWriter::uplinks(const std::vector<QByteArray>& apdus, const Station& station)
{
    BitWriter header(kUplinkHeaderBytes);
    header.put(angle(station.position.latitude, 23), 23);
    header.put(angle(station.position.longitude, 24), 24);
    header.put(1, 1); // position valid
    header.put(1, 1); // UTC coupled
    header.put(0, 1);
    header.put(1, 1); // application data valid
    header.put(std::uint32_t(station.slot) & 0x1F, 5);
    header.put(std::uint32_t(station.tisbSiteId) & 0x0F, 4);
    header.put(0, 4);

    std::vector<QByteArray> out;
    QByteArray frames;
    const auto flush = [&] {
        if (frames.isEmpty())
            return;
        QByteArray payload = header.bytes() + frames;
        payload.append(QByteArray(kUplinkPayloadBytes - payload.size(), '\0'));
        out.push_back(payload);
        frames.clear();
    };
    for (const QByteArray& a : apdus) {
        if (a.isEmpty() || a.size() > kMaxApduBytes)
            throw std::length_error("an APDU that no information frame holds");
        if (frames.size() + kFrameHeaderBytes + a.size() > kApplicationBytes)
            flush();
        // 9 bits of length, 3 reserved, 4 of frame type (0: an APDU).
        frames.append(char(a.size() >> 1));
        frames.append(char((a.size() & 1) << 7));
        frames.append(a);
    }
    flush();
    return out;
}

QByteArray UplinkWriter::uplinkMessage(const QByteArray& uplinkPayload)
{
    // Time of reception in 80 ns steps past the second; a relayed uplink has none.
    return QByteArray(3, '\0') + uplinkPayload;
}

} // namespace qm::receiver
