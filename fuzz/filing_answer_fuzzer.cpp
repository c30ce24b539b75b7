#include "data/filing/filing_answer.h"
#include "fuzz_support.h"

QM_FUZZ_INIT

// The flight service's answers: a filing's handle, an error's detail and messages.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray body = qm::fuzz::bytesOf(data, size);
    try {
        const QJsonObject answer = qm::FilingAnswer::object(body);
        qm::FilingAnswer::messages(answer);
        if (const std::optional<QString> detail = qm::FilingAnswer::readableDetail(answer)) {
            QM_FUZZ_CHECK(qm::FilingException(*detail).detail().size() <= qm::FilingException::kMaxDetailChars);
        }
        const qm::FilingHandle handle = qm::FilingAnswer::handle(answer);
        QM_FUZZ_CHECK(!handle.flightIdentifier.isEmpty());
    } catch (const qm::FilingException& e) {
        QM_FUZZ_CHECK(e.detail().size() <= qm::FilingException::kMaxDetailChars);
    }
    return 0;
}
