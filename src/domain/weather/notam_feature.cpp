/*
 * Reads a feature code in any letter case: "rwy" and "RWY" both give NotamFeature::rwy.
 */
#include "domain/weather/notam_feature.h"

namespace qm {

NotamFeature notamFeatureFromString(const std::optional<QString>& text)
{
    if (!text) {
        return NotamFeature::unknown;
    }
    return enumFromStored<NotamFeature>(text->toUpper()).value_or(NotamFeature::unknown);
}

} // namespace qm
