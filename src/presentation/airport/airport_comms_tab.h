#pragma once

#include "domain/aviation/airport.h"
#include "domain/aviation/frequency.h"

#include <QList>
#include <QWidget>

namespace qm {

// The Comms tab: one "COMMUNICATIONS" card with CTAF (emphasised), UNICOM when it differs, and
// the airport's frequencies grouped Weather, Tower, Ground, Clearance, Approach, Departure,
// Center, Other; a group gets a heading only when rows stand above it and more than one group
// is present.
class AirportCommsTab : public QWidget {
    Q_OBJECT
public:
    AirportCommsTab(const Airport& airport, const QList<Frequency>& frequencies, QWidget* parent = nullptr);

    // "Weather", "Tower", ... for a frequency type.
    static QString category(FrequencyType type);
    // "GND", "TWR", ...; `other` shows the frequency's name, or "OTHER".
    static QString label(const Frequency& frequency);
    // The sectorization, then " — " and the name when it differs; the name alone; or nothing.
    static QString subtitle(const Frequency& frequency);
};

} // namespace qm
