#include "platform/map/tile_decoder.h"
#include "fuzz_support.h"

QM_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QString error;
    const QImage image = qm::TileDecoder::decode(qm::fuzz::bytesOf(data, size), &error);
    QM_FUZZ_CHECK(!image.isNull() || !error.isEmpty());
    return 0;
}
