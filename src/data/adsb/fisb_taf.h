#pragma once

#include "data/adsb/fisb_product.h"

#include <QMetaType>

namespace qm {

// A TAF received over FIS-B (product 414).
struct FisBTaf : FisBProduct {
    QString stationId;      // four upper-case characters
    bool isAmended = false;   // "TAF.AMD …", or the text contains " AMD "
    bool isCorrected = false; // "TAF.COR …", or the text contains " COR "

    bool operator==(const FisBTaf&) const = default;
};

} // namespace qm

Q_DECLARE_METATYPE(qm::FisBTaf)
