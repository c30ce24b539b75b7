#include "domain/filing/fss_briefing.h"
#include "fuzz_support.h"

#include <QJsonDocument>

QM_FUZZ_INIT

// A flight-service briefing as the service or the briefing cache gives it, and its digest.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QJsonObject response = QJsonDocument::fromJson(qm::fuzz::bytesOf(data, size)).object();
    const qm::FssBriefing briefing = qm::FssBriefing::fromResponse(response, QDateTime::fromSecsSinceEpoch(1'767'225'600, Qt::UTC));
    for (const qm::FssSection& section : briefing.sections) {
        for (const qm::FssItem& item : section.items) {
            // No item text carries a NUL, whatever the references in it.
            QM_FUZZ_CHECK(!item.text || !item.text->contains(QChar(0)));
        }
    }
    briefing.digest();
    return 0;
}
