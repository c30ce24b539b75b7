/*
 * Turns a classification code in any letter case into its enumerator, with unknown as the
 * fallback.
 */
#include "domain/weather/notam_classification.h"

namespace qm {

NotamClassification notamClassificationFromString(const std::optional<QString>& text)
{
    if (!text) {
        return NotamClassification::unknown;
    }
    return enumFromStored<NotamClassification>(text->toUpper()).value_or(NotamClassification::unknown);
}

} // namespace qm
