#pragma once

#include "core/utils/clock.h"
#include "data/adsb/gdl90_message.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <cstdint>
#include <vector>

namespace qm {

// Turns the bytes a receiver sends over UDP into decoded GDL 90 messages. Frames may be split
// across datagrams and several may share one; bytes from every socket pass through the same
// reassembly state. Bytes come from any host on the network, so nothing here trusts them:
// frames whose check sequence fails are dropped and counted, and a frame that never closes is
// dropped once it is longer than any GDL 90 frame can be.
class Gdl90Decoder {
public:
    static constexpr std::uint8_t kFlag = 0x7E;
    static constexpr std::uint8_t kEscape = 0x7D;
    // Longest unstuffed frame kept (id, data and check sequence). The largest GDL 90 message,
    // the uplink, is 438 bytes with its check sequence.
    static constexpr std::size_t kMaxFrameBytes = 1024;

    // What was dropped since creation (reset() keeps them).
    struct Counters {
        std::uint64_t frames = 0;        // complete non-empty frames seen
        std::uint64_t badChecksum = 0;   // check sequence did not match
        std::uint64_t overlong = 0;      // frames dropped for exceeding kMaxFrameBytes
        std::uint64_t tooShort = 0;      // frames or payloads too short for their id
        std::uint64_t noPosition = 0;    // traffic or ownship reports that say they have no position
    };

    explicit Gdl90Decoder(const Clock& clock);

    // The messages completed by this datagram, in frame order (possibly none).
    std::vector<Gdl90Message> decode(QByteArrayView datagram);
    // The same, appended to out, so a caller can reuse one vector.
    void decodeInto(QByteArrayView datagram, std::vector<Gdl90Message>& out);

    // Forgets any partial frame; the next bytes before a flag are dropped.
    void reset();

    const Counters& counters() const { return m_counters; }
    // Unstuffed bytes of the frame being collected (bounded by kMaxFrameBytes).
    std::size_t pendingBytes() const { return m_body.size(); }

private:
    void finishFrame(std::vector<Gdl90Message>& out, QDateTime& now, bool& haveNow);

    const Clock& m_clock;
    std::vector<std::uint8_t> m_body; // unstuffed bytes since the opening flag
    bool m_inFrame = false;           // a flag has opened a frame
    bool m_escape = false;            // the last byte of the frame so far was a lone 0x7D
    Counters m_counters;
    // The texts of addresses and callsigns heard lately, by their bytes: a busy receiver repeats
    // the same few hundred targets, and a shared text costs no allocation. Bounded; emptied when
    // full.
    QHash<quint32, QString> m_addressTexts;
    QHash<quint64, std::optional<QString>> m_callsignTexts;
};

} // namespace qm
