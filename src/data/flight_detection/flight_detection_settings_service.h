#pragma once

namespace qm {

class PreferencesStore;

// The manual-recording switch ("manual_flight_detection") in the device's preferences.
class FlightDetectionSettingsService {
public:
    explicit FlightDetectionSettingsService(PreferencesStore& preferences) : m_preferences(preferences) {}

    // False when absent.
    bool loadManualMode() const;
    // False when the store could not write it.
    bool saveManualMode(bool manual);

private:
    PreferencesStore& m_preferences;
};

} // namespace qm
