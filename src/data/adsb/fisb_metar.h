#pragma once

#include "data/adsb/fisb_product.h"

#include <QMetaType>

namespace qm {

// A METAR or SPECI received over FIS-B (product 413).
struct FisBMetar : FisBProduct {
    QString stationId;   // four upper-case characters
    bool isSpeci = false; // the text begins with "SPECI"

    bool operator==(const FisBMetar&) const = default;
};

} // namespace qm

Q_DECLARE_METATYPE(qm::FisBMetar)
