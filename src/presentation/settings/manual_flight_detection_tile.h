#pragma once

#include "presentation/settings/settings_tile.h"

namespace qm {

class ToggleSwitch;

// The "Manual flight recording" switch row of the settings' logbook section. It shows the
// detector's mode and asks for a change; it holds no mode of its own beyond what it was last
// shown, so the row always follows the detector's resulting state.
// The settings screen connects it to the session's flight detection holder.
class ManualFlightDetectionTile : public SettingsTile {
    Q_OBJECT
public:
    explicit ManualFlightDetectionTile(QWidget* parent = nullptr);

    void setManualMode(bool manual);
    bool isManualMode() const { return m_manual; }
    ToggleSwitch* toggle() const { return m_switch; }

    static QString subtitleFor(bool manual);

Q_SIGNALS:
    // The pilot flipped the switch: the mode asked for.
    void detectionModeRequested(bool manual);

private:
    ToggleSwitch* m_switch;
    bool m_manual = false;
};

} // namespace qm
