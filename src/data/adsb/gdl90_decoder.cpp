/*
 * Turns a stream of GDL 90 datagrams into typed messages. decodeInto finds the flags, undoes the
 * byte stuffing and collects a frame body; finishFrame checks its length and checksum and decodes
 * it by message id. The body and the two state flags are members, so a frame may begin in one
 * datagram and end in a later one, and datagrams must be fed in the order they arrived. Rejected
 * frames yield no message but raise a counter.
 */
#include "data/adsb/gdl90_decoder.h"

#include "data/adsb/gdl90_crc.h"

#include <array>
#include <cstring>

namespace qm {

namespace {

constexpr int kHeartbeatId = 0;
constexpr int kUplinkId = 7;
constexpr int kOwnshipId = 10;
constexpr int kOwnshipGeoAltId = 11;
constexpr int kTrafficId = 20;
constexpr int kIdentificationId = 0x65;

// These lengths are minimums for the payload alone, without the id byte and the two checksum
// bytes; longer payloads are accepted and their extra bytes ignored.
constexpr std::size_t kHeartbeatLength = 6;
constexpr std::size_t kReportLength = 27;
constexpr std::size_t kGeoAltLength = 4;
constexpr std::size_t kIdentificationLength = 38;

constexpr double kDegreesPerLsb = 180.0 / 8388608.0; // 180 / 2^23
constexpr int kGroundSpeedUnavailable = 0xFFF;
constexpr int kVerticalRateUnavailable = 0x800;

using Bytes = const std::uint8_t*;

// Reads a big-endian two's complement value: 0xFFFFFF gives -1, and 0x400000 gives 4194304, which
// is 90 degrees once scaled by kDegreesPerLsb.
int signed24(Bytes p)
{
    const int raw = (p[0] << 16) | (p[1] << 8) | p[2];
    return (raw & 0x800000) ? raw - 0x1000000 : raw;
}

QString icaoHex(Bytes p)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // The text starts uninitialized, so the loop has to write all six digits, two for each of the
    // three bytes.
    QString text(6, Qt::Uninitialized);
    QChar* out = text.data();
    for (int i = 0; i < 3; ++i) {
        out[2 * i] = QLatin1Char(kDigits[p[i] >> 4]);
        out[2 * i + 1] = QLatin1Char(kDigits[p[i] & 0x0F]);
    }
    return text;
}

// Printable ASCII only, then trimmed; empty gives absent.
std::optional<QString> callsignOf(Bytes p)
{
    char kept[8];
    int count = 0;
    for (int i = 0; i < 8; ++i) {
        // An unprintable byte is dropped wherever it stands and the rest closes up, so the result
        // can be shorter than the field even without spaces.
        if (p[i] >= 0x20 && p[i] <= 0x7E) {
            kept[count++] = static_cast<char>(p[i]);
        }
    }
    int begin = 0;
    while (begin < count && kept[begin] == ' ') {
        ++begin;
    }
    while (count > begin && kept[count - 1] == ' ') {
        --count;
    }
    if (count == begin) {
        return std::nullopt;
    }
    return QString::fromLatin1(kept + begin, count - begin);
}

// Text of a fixed-size, NUL-padded UTF-8 field; control characters are removed.
QString fixedText(Bytes p, std::size_t size)
{
    std::size_t length = 0;
    // A name that fills its field has no NUL, so the size has to end the scan as well.
    while (length < size && p[length] != 0) {
        ++length;
    }
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(p), static_cast<qsizetype>(length));
    // Bytes that aren't valid UTF-8 decode to the replacement character, which is removed too.
    text.removeIf([](QChar c) { return c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter; });
    return text.trimmed();
}

// A decoded report, with hasPosition telling finishFrame whether to publish it or only count it.
struct Report {
    Traffic traffic;
    bool hasPosition = true;
};

// Limit for each text cache. A full cache is emptied as a whole before the next insert, which
// costs some repeated formatting but bounds the memory.
constexpr qsizetype kMaxRememberedTexts = 4096;

// The layout shared by traffic (id 20) and ownship (id 10) reports; p holds at least 27 bytes.
Report decodeReport(Bytes p, const QDateTime& now, QHash<quint32, QString>& addressTexts,
                    QHash<quint64, std::optional<QString>>& callsignTexts)
{
    Report report;
    Traffic& t = report.traffic;
    t.alertStatus = (p[0] & 0x10) ? TrafficAlertStatus::trafficAdvisory : TrafficAlertStatus::noAlert;
    const quint32 address = (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
    // Targets report again and again, so the hex text is built once per address and then shared
    // from the cache.
    auto knownAddress = addressTexts.constFind(address);
    if (knownAddress == addressTexts.constEnd()) {
        if (addressTexts.size() >= kMaxRememberedTexts) {
            addressTexts.clear();
        }
        knownAddress = addressTexts.insert(address, icaoHex(p + 1));
    }
    t.icaoAddress = *knownAddress;
    const int latRaw = signed24(p + 4);
    const int lonRaw = signed24(p + 7);
    t.position = LatLng{latRaw * kDegreesPerLsb, lonRaw * kDegreesPerLsb};
    // Twelve bits in steps of 25 with an offset of -1000: bytes 0x0F 0x09 give 240, so 240 × 25 -
    // 1000 = 5000. The low half of the second byte holds flags, among them the airborne bit read
    // next.
    t.altitude = ((p[10] << 4) | (p[11] >> 4)) * 25.0 - 1000.0;
    t.onGround = (p[11] & 0x08) == 0;
    t.nic = p[12] >> 4;
    t.nacp = p[12] & 0x0F;
    const int speed = (p[13] << 4) | (p[14] >> 4);
    t.groundSpeed = speed == kGroundSpeedUnavailable ? 0.0 : speed;
    const int rate = ((p[14] & 0x0F) << 8) | p[15];
    // 0x800 means "no vertical rate"; read as a number it would sink the target 2,000 ft a
    // second under dead reckoning, so it counts as level flight.
    if (rate == kVerticalRateUnavailable) {
        t.verticalRate = 0.0;
    } else {
        // Sign-extends twelve bits: 0xFFF becomes -1 and so -64, while 0x001 gives 64.
        t.verticalRate = ((rate & 0x800) ? rate - 0x1000 : rate) * 64.0;
    }
    // A full circle is 256 steps, so 64 gives 90 degrees and 255 gives about 358.6.
    t.track = p[16] * 360.0 / 256.0;
    t.category = TrafficCategories::fromCode(p[17]);
    // The eight raw bytes packed into one integer make the cache key, so a lookup needs no string.
    // A blank callsign is remembered as well, as an absent value.
    quint64 callsignBytes = 0;
    for (int i = 0; i < 8; ++i) {
        callsignBytes = (callsignBytes << 8) | p[18 + i];
    }
    auto knownCallsign = callsignTexts.constFind(callsignBytes);
    if (knownCallsign == callsignTexts.constEnd()) {
        if (callsignTexts.size() >= kMaxRememberedTexts) {
            callsignTexts.clear();
        }
        knownCallsign = callsignTexts.insert(callsignBytes, callsignOf(p + 18));
    }
    t.callsign = *knownCallsign;
    t.lastUpdate = now;
    // The document's mark of "no valid position": latitude, longitude and NIC all zero.
    report.hasPosition = !(latRaw == 0 && lonRaw == 0 && t.nic == 0);
    return report;
}

} // namespace

Gdl90Decoder::Gdl90Decoder(const Clock& clock) : m_clock(clock)
{
    m_body.reserve(kMaxFrameBytes);
}

std::vector<Gdl90Message> Gdl90Decoder::decode(QByteArrayView datagram)
{
    std::vector<Gdl90Message> out;
    decodeInto(datagram, out);
    return out;
}

// Drops the frame in progress, after which input is skipped up to the next flag. Counters and text
// caches are kept.
void Gdl90Decoder::reset()
{
    m_body.clear();
    m_inFrame = false;
    m_escape = false;
}

void Gdl90Decoder::decodeInto(QByteArrayView datagram, std::vector<Gdl90Message>& out)
{
    // One pass: unstuffing as we go is the same as unstuffing the reassembled frame, and nothing
    // but the bounded body is kept between datagrams.
    QDateTime now;
    // The clock is read at most once per call, at the first frame with a valid checksum, so all
    // messages of one datagram carry the same time.
    bool haveNow = false;
    const auto* p = reinterpret_cast<const std::uint8_t*>(datagram.data());
    const auto* end = p + datagram.size();
    while (p != end) {
        if (!m_inFrame) {
            // Bytes before the first flag belong to no frame we can check.
            const auto* flag = static_cast<const std::uint8_t*>(std::memchr(p, kFlag, static_cast<std::size_t>(end - p)));
            if (flag == nullptr) {
                break;
            }
            p = flag + 1;
            m_inFrame = true;
            m_body.clear();
            m_escape = false;
            continue;
        }
        if (m_escape) {
            const std::uint8_t byte = *p++;
            // A flag ends the frame even right after an escape; m_escape stays set so that
            // finishFrame can restore the lone escape byte.
            if (byte == kFlag) {
                finishFrame(out, now, haveNow);
                continue; // the closing flag opens the next frame
            }
            // Stuffing sent the byte XOR 0x20, so 0x5E after an escape stands for 0x7E.
            m_body.push_back(byte ^ 0x20);
            m_escape = false;
            if (m_body.size() > kMaxFrameBytes) {
                ++m_counters.overlong;
                reset();
            }
            continue;
        }
        // The bytes up to the next flag or escape are the body as sent: taken in one copy.
        const auto* flag = static_cast<const std::uint8_t*>(std::memchr(p, kFlag, static_cast<std::size_t>(end - p)));
        if (flag == nullptr) {
            flag = end;
        }
        // The search stops at the flag, so an escape belonging to a later frame isn't found here.
        const auto* escape = static_cast<const std::uint8_t*>(std::memchr(p, kEscape, static_cast<std::size_t>(flag - p)));
        const auto* stop = escape != nullptr ? escape : flag;
        // Checked before copying, so an overlong run is never stored; a body of exactly
        // kMaxFrameBytes still passes.
        if (m_body.size() + static_cast<std::size_t>(stop - p) > kMaxFrameBytes) {
            ++m_counters.overlong;
            reset(); // the rest up to the next flag is dropped
            // The stop byte isn't consumed: if it is a flag, the search at the top of the loop
            // finds it and opens the next frame there.
            p = stop;
            continue;
        }
        m_body.insert(m_body.end(), p, stop);
        p = stop;
        // No flag or escape was left in this datagram, so the frame stays open and goes on with
        // the next one.
        if (p == end) {
            break;
        }
        ++p;
        if (stop == escape) {
            m_escape = true;
        } else {
            finishFrame(out, now, haveNow); // the closing flag opens the next frame
        }
    }
}

// Checks and decodes the collected body, leaving it empty on every path. m_inFrame stays true,
// because the flag that closed this frame also opens the next.
void Gdl90Decoder::finishFrame(std::vector<Gdl90Message>& out, QDateTime& now, bool& haveNow)
{
    if (m_escape) {
        m_body.push_back(kEscape); // a lone escape at the end stays as it is
        m_escape = false;
    }
    if (m_body.empty()) {
        return; // adjacent flags
    }
    // Counts every non-empty frame, including those rejected below as too short or with a bad
    // checksum.
    ++m_counters.frames;
    const std::size_t size = m_body.size();
    const Bytes body = m_body.data();
    // The smallest frame is an id byte and two checksum bytes.
    if (size < 3) {
        ++m_counters.tooShort;
        m_body.clear();
        return;
    }
    // The checksum covers the id and payload but not itself, and arrives least significant byte
    // first.
    const std::uint16_t sent = static_cast<std::uint16_t>(body[size - 2] | (body[size - 1] << 8));
    if (Gdl90Crc::compute(body, size - 2) != sent) {
        ++m_counters.badChecksum;
        m_body.clear();
        return;
    }
    const int id = body[0];
    const Bytes payload = body + 1;
    // Leaves out the id and the checksum: a 30-byte traffic body has a payload of 27 bytes, just
    // enough for a report.
    const std::size_t length = size - 3;
    if (!haveNow) {
        now = m_clock.now();
        haveNow = true;
    }

    switch (id) {
    case kHeartbeatId:
        if (length < kHeartbeatLength) {
            ++m_counters.tooShort;
            break;
        }
        {
            // The timestamp has 17 bits: status byte 0x81 followed by 0x7F 0x51 gives 65536 +
            // 20863 = 86399, the last second of a day.
            Gdl90Heartbeat hb;
            hb.gpsValid = (payload[0] & 0x80) != 0;
            hb.receivedAt = now;
            hb.utcOk = (payload[1] & 0x01) != 0;
            // Bit 16 sits in status byte 2; bits 15-0 follow least significant byte first.
            hb.timestampSeconds = ((payload[1] & 0x80) << 9) | (payload[3] << 8) | payload[2];
            // The message counts are most significant byte first.
            hb.uplinkCount = payload[4] >> 3;
            // Bytes 0x0A 0x05 give an uplink count of 1 from the top five bits and a basic and
            // long count of 2 × 256 + 5 = 517.
            hb.basicLongCount = ((payload[4] & 0x03) << 8) | payload[5];
            out.emplace_back(Gdl90HeartbeatMessage{std::move(hb)});
        }
        break;
    case kUplinkId:
        // The payload is copied, since m_body is cleared below and reused for the next frame.
        out.emplace_back(Gdl90UplinkMessage{
            QByteArray(reinterpret_cast<const char*>(payload), static_cast<qsizetype>(length))});
        break;
    case kOwnshipId:
    case kTrafficId:
        if (length < kReportLength) {
            ++m_counters.tooShort;
            break;
        }
        {
            Report report = decodeReport(payload, now, m_addressTexts, m_callsignTexts);
            // A report without a position yields no message at all, for traffic and ownship alike.
            if (!report.hasPosition) {
                ++m_counters.noPosition;
                break;
            }
            if (id == kTrafficId) {
                out.emplace_back(Gdl90TrafficMessage{std::move(report.traffic)});
            } else {
                const Traffic& t = report.traffic;
                out.emplace_back(Gdl90OwnshipMessage{OwnshipPosition{t.position, t.altitude, t.groundSpeed, t.track,
                                                                     t.verticalRate, true, t.nic, t.nacp, now},
                                                     t.icaoAddress});
            }
        }
        break;
    case kOwnshipGeoAltId:
        if (length < kGeoAltLength) {
            ++m_counters.tooShort;
            break;
        }
        {
            const int raw = (payload[0] << 8) | payload[1];
            // Signed 16 bits in steps of 5: 0x03E8 gives 5000 and 0xFFFF gives -5.
            out.emplace_back(Gdl90OwnshipGeoAltMessage{((raw & 0x8000) ? raw - 0x10000 : raw) * 5.0});
        }
        break;
    case kIdentificationId:
        // Only sub-id 0 with version 1 has the layout read here; any other payload under this id
        // is passed on as unknown.
        if (length >= 2 && payload[0] == 0 && payload[1] == 1) {
            if (length < kIdentificationLength) {
                ++m_counters.tooShort;
                break;
            }
            Gdl90Identification ident;
            ident.version = payload[1];
            std::uint64_t serial = 0;
            for (int i = 0; i < 8; ++i) {
                serial = (serial << 8) | payload[2 + i];
            }
            // All bits set means the device gave no serial number, so the field is left unset.
            if (serial != ~std::uint64_t{0}) {
                ident.serialNumber = serial;
            }
            // The fields follow each other without gaps: serial at 2, short name at 10, long name
            // at 18, capabilities at 34, ending at 38, which is the length checked above.
            ident.deviceName = fixedText(payload + 10, 8);
            ident.deviceLongName = fixedText(payload + 18, 16);
            ident.capabilities = (std::uint32_t{payload[34]} << 24) | (std::uint32_t{payload[35]} << 16)
                | (std::uint32_t{payload[36]} << 8) | payload[37];
            out.emplace_back(Gdl90IdentificationMessage{std::move(ident)});
            break;
        }
        out.emplace_back(Gdl90UnknownMessage{id});
        break;
    default:
        out.emplace_back(Gdl90UnknownMessage{id});
        break;
    }
    m_body.clear();
}

} // namespace qm
