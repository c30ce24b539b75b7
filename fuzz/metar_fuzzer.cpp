#include "data/adsb/metar_parser.h"
#include "fuzz_support.h"

#include <cmath>

QM_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static qm::ManualClock clock;
    const QString text = QString::fromUtf8(qm::fuzz::bytesOf(data, size));
    if (const auto metar = qm::MetarParser::parse(text, clock)) {
        QM_FUZZ_CHECK(metar->stationId.size() == 4 && metar->rawText == text);
        QM_FUZZ_CHECK(!metar->visibilityMi || std::isnan(*metar->visibilityMi) || *metar->visibilityMi >= 0.0);
    }
    return 0;
}
