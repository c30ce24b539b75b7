#include "domain/logbook/logbook_csv_parser.h"
#include "fuzz_support.h"

#include <cmath>
#include <cstdlib>

QM_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const qm::LogbookImportResult r = qm::LogbookCsvParser::parse(QString::fromUtf8(qm::fuzz::bytesOf(data, size)));
    for (const qm::ImportedFlight& f : r.flights) {
        QM_FUZZ_CHECK(f.date.isValid() && f.totalTime > 0.0 && std::isfinite(f.totalTime));
        QM_FUZZ_CHECK(std::abs(f.landingsFullStop) <= 2 * 9'999 && std::abs(f.landingsDay) <= 2 * 9'999);
    }
    return 0;
}
