#pragma once

#include "domain/aircraft/weight_balance_profile.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace qm {

// The dialogs of the profile screen: one loading station, or one envelope point. Each stays open
// until its fields are complete; the answer is the new value, or none when cancelled.
class WBStationDialog {
public:
    static QCoro::Task<std::optional<WBStation>> showStation(QWidget* context, std::optional<WBStation> editing);
    static QCoro::Task<std::optional<CGEnvelopePoint>> showPoint(QWidget* context, std::optional<CGEnvelopePoint> editing);
};

} // namespace qm
