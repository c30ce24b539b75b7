#include "data/weather/npz_format_exception.h"
#include "data/weather/npz_reader.h"
#include "fuzz_support.h"

QM_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const qm::NpyArray array = qm::decodeNpy(qm::fuzz::bytesOf(data, size), QStringLiteral("f"));
        QM_FUZZ_CHECK(array.shape().size() <= 32);
        if (array.dtype().startsWith(QLatin1String("<f")) && array.elementCount() <= 1'000'000) {
            QM_FUZZ_CHECK(array.toFloat32().size() == static_cast<std::size_t>(array.elementCount()));
        }
        if (array.elementCount() == 1) {
            try {
                array.scalarDouble();
                array.scalarString();
            } catch (const qm::NpzFormatException&) {
            }
        }
    } catch (const qm::NpzFormatException&) {
    }
    return 0;
}
