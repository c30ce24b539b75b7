#include "data/adsb/fisb_service.h"
#include "data/adsb/gdl90_decoder.h"
#include "fuzz_support.h"

QM_FUZZ_INIT

// One receiver datagram stream: the decoder keeps state across inputs as it does across
// datagrams, and every uplink goes on to FIS-B.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static qm::ManualClock clock;
    static qm::Gdl90Decoder decoder(clock);
    static qm::FisBService fisb(clock);
    std::vector<qm::Gdl90Message> out;
    decoder.decodeInto(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), out);
    QM_FUZZ_CHECK(decoder.pendingBytes() <= qm::Gdl90Decoder::kMaxFrameBytes);
    for (const auto& message : out) {
        if (const auto* uplink = std::get_if<qm::Gdl90UplinkMessage>(&message)) {
            fisb.processUplinkMessage(uplink->payload);
        }
    }
    // The payload alone, as if it had come framed.
    fisb.processUplinkMessage(QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    QM_FUZZ_CHECK(fisb.repeatFilterSize() <= qm::FisBService::kMaxRepeatKeys);
    clock.advance(1000);
    return 0;
}
