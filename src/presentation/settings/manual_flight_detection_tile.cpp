/*
 * A settings row whose switch reports a wish instead of changing the mode. A click on the row or
 * the switch emits detectionModeRequested() with the opposite of m_manual, and setManualMode() is
 * what updates the switch and subtitle.
 */
#include "presentation/settings/manual_flight_detection_tile.h"

#include "presentation/common/app_theme.h"
#include "presentation/common/toggle_switch.h"

namespace qm {

ManualFlightDetectionTile::ManualFlightDetectionTile(QWidget* parent)
    : SettingsTile(QStringLiteral("flight_takeoff"), QStringLiteral("Manual flight recording"), subtitleFor(false), false, parent),
      m_switch(new ToggleSwitch)
{
    setObjectName(QStringLiteral("settings_manual_recording_tile"));
    m_switch->setObjectName(QStringLiteral("settings_manual_recording_switch"));
    m_switch->setCheckable(true);
    m_switch->setToolTip(QStringLiteral("Manual flight recording"));
    setTrailing(m_switch);
    // The switch and the row ask the same; the shown value changes only when the detector answers.
    const auto ask = [this] {
        // A click has already flipped the checkable switch, so it is put back first. With m_manual
        // false, the switch returns to off, true is requested, and it turns on once
        // setManualMode(true) is called.
        m_switch->setChecked(m_manual);
        Q_EMIT detectionModeRequested(!m_manual);
    };
    connect(m_switch, &ToggleSwitch::clicked, this, ask);
    connect(this, &SettingsTile::clicked, this, ask);
}

QString ManualFlightDetectionTile::subtitleFor(bool manual)
{
    return manual ? QStringLiteral("Start and end flights with the button on the route panel")
                  : QStringLiteral("Flights are detected automatically from GPS");
}

void ManualFlightDetectionTile::setManualMode(bool manual)
{
    m_manual = manual;
    m_switch->setChecked(manual);
    setSubtitle(subtitleFor(manual));
}

} // namespace qm
