#pragma once

#include <QDateTime>
#include <QString>

namespace qm {

// What every FIS-B text report carries.
struct FisBProduct {
    int productId = 0;   // 413 METAR/SPECI, 414 TAF
    QString rawText;     // the full report text, beginning with "METAR ", "SPECI " or "TAF"
    QDateTime receivedAt; // local clock at decoding

    bool operator==(const FisBProduct&) const = default;
};

} // namespace qm
