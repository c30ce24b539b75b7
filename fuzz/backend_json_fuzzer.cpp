#include "data/backend/convex_client_provider.h"
#include "data/backend/convex_query_exception.h"
#include "fuzz_support.h"

QM_FUZZ_INIT

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    // The first byte picks the HTTP status, mostly 200.
    const int status = data[0] < 200 ? 200 : data[0] * 2;
    try {
        qm::ConvexClientProvider::decodeEnvelope(QStringLiteral("fuzz:query"), status, qm::fuzz::bytesOf(data + 1, size - 1));
    } catch (const qm::ConvexQueryException& e) {
        QM_FUZZ_CHECK(!e.message().isEmpty());
    }
    return 0;
}
