#pragma once

#include "core/utils/clock.h"
#include "domain/weather/metar.h"

#include <QString>

#include <optional>

namespace qm {

// Turns the raw text of a METAR or SPECI received over FIS-B into a Metar, so receiver weather
// shows on the same cards and markers as internet weather. Only the groups a display needs are
// read: wind, visibility, altimeter, cloud layers, present weather and the remarks' text; the
// temperature group and the remarks are not interpreted.
class MetarParser {
public:
    // Nothing for an empty text, fewer than 3 groups, or no four-character station. Single groups
    // that can't be read are skipped or left absent. Never throws.
    static std::optional<Metar> parse(const QString& text, const Clock& clock);
};

} // namespace qm
