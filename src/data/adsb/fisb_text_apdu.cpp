/*
 * Turns one METAR or TAF APDU into its text records by checking the header, skipping its time
 * fields and decoding the rest as DLAC text.
 */
#include "data/adsb/fisb_text_apdu.h"

#include "data/adsb/fisb_apdu_header.h"
#include "data/adsb/fisb_dlac.h"

namespace qm {

std::optional<FisbTextApdu> FisbTextApdu::decode(QByteArrayView frameData)
{
    const auto header = FisbApduHeader::read(frameData);
    if (!header || (header->productId != kMetarProduct && header->productId != kTafProduct) || header->segmented) {
        return std::nullopt;
    }
    // The time option decides how many time fields follow the first two bytes.
    static constexpr qsizetype kHeaderLength[4] = {4, 5, 5, 6};
    const qsizetype headerLength = kHeaderLength[header->timeOption];
    // The strict minimum leaves at least one text byte and keeps the slice below in range: with
    // time option 3 the text starts at offset 6.
    if (frameData.size() <= headerLength) {
        return std::nullopt;
    }
    QStringList records = FisbDlac::records(FisbDlac::decode(frameData.sliced(headerLength)));
    if (records.isEmpty()) {
        return std::nullopt;
    }
    return FisbTextApdu{header->productId, std::move(records)};
}

} // namespace qm
