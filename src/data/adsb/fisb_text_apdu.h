#pragma once

#include <QByteArrayView>
#include <QStringList>

#include <optional>

namespace qm {

// The decoded content of one FIS-B text APDU: a METAR/SPECI (413) or TAF (414) product.
struct FisbTextApdu {
    static constexpr int kMetarProduct = 413;
    static constexpr int kTafProduct = 414;

    int productId = 0;
    QStringList records;

    // The APDU of a type-0 frame, or nothing for another product, a segmented APDU, a header
    // with no text after it, or text without records.
    static std::optional<FisbTextApdu> decode(QByteArrayView frameData);

    bool operator==(const FisbTextApdu&) const = default;
};

} // namespace qm
