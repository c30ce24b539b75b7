/*
 * Reads and writes one boolean preference; both methods must use the same key, or a saved choice
 * would not be read back.
 */
#include "data/flight_detection/flight_detection_settings_service.h"

#include "core/preferences/preferences_store.h"

namespace qm {

bool FlightDetectionSettingsService::loadManualMode() const
{
    return m_preferences.getBool(QStringLiteral("manual_flight_detection")).value_or(false);
}

bool FlightDetectionSettingsService::saveManualMode(bool manual)
{
    return m_preferences.setBool(QStringLiteral("manual_flight_detection"), manual);
}

} // namespace qm
