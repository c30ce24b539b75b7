#include "data/weather/npz_format_exception.h"
#include "data/weather/npz_reader.h"
#include "fuzz_support.h"

QM_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const qm::NpzArrays arrays = qm::decodeNpz(qm::fuzz::bytesOf(data, size));
        QM_FUZZ_CHECK(!arrays.isEmpty());
        for (const QString& name : arrays.names()) {
            QM_FUZZ_CHECK(arrays.find(name) != nullptr);
        }
    } catch (const qm::NpzFormatException&) {
    }
    return 0;
}
