#include "data/charts/mbtiles_provider.h"
#include "fuzz_support.h"

#include <qcoro/qcorotask.h>

QM_FUZZ_INIT

namespace {

// Whether the set-up went through; QCoro's waitFor never returns from a task that throws.
QCoro::Task<bool> setUp(std::shared_ptr<qm::MBTilesTileProvider> reader)
{
    try {
        co_await reader->initialize();
    } catch (const qm::MBTilesException&) {
        co_return false;
    }
    co_return true;
}

} // namespace

// A downloaded chart file: the check of what it is, its metadata and one tile read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = qm::fuzz::inputFile(QStringLiteral("chart.mbtiles"), data, size);
    if (path.isEmpty()) {
        return 0;
    }
    auto reader = std::make_shared<qm::MBTilesTileProvider>(path);
    if (QCoro::waitFor(setUp(reader))) {
        reader->getTileData(0, 0, 0);
        reader->getTileData(1, 1, 1);
    } else {
        QM_FUZZ_CHECK(!reader->initialized());
    }
    reader->close();
    return 0;
}
