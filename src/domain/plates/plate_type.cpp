/*
 * Turns a plate code into its type by upper-casing it, trying one alias and then the stored names.
 */
#include "domain/plates/plate_type.h"

namespace qm {

PlateType PlateTypeExtension::fromCode(const QString& code)
{
    const QString upper = code.toUpper();
    // The alias is not among the stored names, so without this test it would end up as other.
    if (upper == QLatin1String("TAKEOFF_MINIMUMS")) {
        return PlateType::minimums;
    }
    return enumFromStored<PlateType>(upper).value_or(PlateType::other);
}

} // namespace qm
