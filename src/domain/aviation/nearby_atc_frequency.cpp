/*
 * Builds one log line from the frequency's own label and number formats, with the distance rounded
 * to one decimal.
 */
#include "domain/aviation/nearby_atc_frequency.h"

namespace qm {

QString NearbyAtcFrequency::toString() const
{
    return QStringLiteral("NearbyAtcFrequency(%1 %2 @ %3, %4 nm)")
        .arg(frequency.typeAbbreviation(), frequency.formattedFrequency(), airportDisplayId,
             QString::number(airportDistanceNm, 'f', 1));
}

} // namespace qm
