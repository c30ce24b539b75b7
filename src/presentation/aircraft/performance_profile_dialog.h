#pragma once

#include "domain/aircraft/performance_profile.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace qm {

// The small dialog that adds or edits one performance profile of the aircraft form. It stays
// open until the name is filled and speed and burn are numbers; its answer is the profile, or
// none when the pilot cancelled.
class PerformanceProfileDialog {
public:
    static QCoro::Task<std::optional<PerformanceProfile>> show(QWidget* context, std::optional<PerformanceProfile> editing);
};

} // namespace qm
