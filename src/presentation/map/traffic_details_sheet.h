#pragma once

#include "domain/adsb/traffic.h"
#include "domain/aircraft/aircraft_registration.h"
#include "domain/navigation/units.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace qm {

// The details of one traffic target: altitude and relative altitude, ground speed, vertical rate,
// track, ICAO address, the registry's cards when the address was found, and its status chips.
// Figures follow the pilot's altitude and speed units.
class TrafficDetailsSheet : public QWidget {
    Q_OBJECT
public:
    TrafficDetailsSheet(Traffic target, std::optional<double> ownAltitudeFt, int bottomInset,
        std::optional<AircraftRegistration> registration, AltitudeUnits altitudeUnits, SpeedUnits speedUnits,
        QWidget* parent = nullptr);

    // "+250", "-300", "0"; "---" without an own altitude.
    static QString relativeText(const Traffic& target, std::optional<double> ownAltitudeFt, AltitudeUnits units);

Q_SIGNALS:
    void closeRequested();

private:
    QWidget* infoCard(const QString& icon, const QString& label, const QString& unit, const QString& value,
        const QString& subtitle = {}) const;
    QWidget* statusChip(const QString& text, const QColor& color) const;
    void addRegistryRows(QVBoxLayout* layout) const;

    Traffic m_target;
    std::optional<AircraftRegistration> m_registration;
};

} // namespace qm
